// A real GL context for tests: the viewer's own window and fixed state,
// opened once per test binary on the DISPLAY the test runner provides.
#ifndef TESTS_GL_CONTEXT_H
#define TESTS_GL_CONTEXT_H

#include <gtest/gtest.h>

#include <GL/glut.h>

#include "app/shell.h"

class GlContext : public ::testing::Environment
{
public:
    void SetUp() override
    {
        int argc = 1;
        char name[] = "gl-test";
        char *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        initGraphics();
        glViewport(0, 0, 600, 600);
    }
};

#endif
