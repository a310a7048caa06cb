// After start-up the viewer's own code allocates nothing: every malloc and
// operator new in the process is counted around synthesis, drawing and the
// handlers, once the GL driver has warmed up, and told apart by caller: the
// program's code is linked into this executable, the driver is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include <GL/glut.h>

#include "app/shell.h"
#include "app/viewer.h"
#include "input/input.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/gl_context.h"

extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
extern "C" void __libc_free(void *);

static bool counting = false;
static long mallocs = 0, news = 0;  // called from this executable's code
static long driverMallocs = 0;      // called from shared libraries (Mesa, X, GLUT)

extern "C" char __executable_start, etext;

static void count(void *caller, long &own)
{
    if (!counting)
        return;
    if (caller >= static_cast<void *>(&__executable_start) && caller < static_cast<void *>(&etext))
        own++;
    else
        driverMallocs++;
}

extern "C" void *malloc(std::size_t n)
{
    count(__builtin_return_address(0), mallocs);
    return __libc_malloc(n);
}
extern "C" void *calloc(std::size_t n, std::size_t size)
{
    count(__builtin_return_address(0), mallocs);
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, std::size_t n)
{
    count(__builtin_return_address(0), mallocs);
    return __libc_realloc(p, n);
}
extern "C" void free(void *p)
{
    __libc_free(p);
}

void *operator new(std::size_t n)
{
    count(__builtin_return_address(0), news);
    void *p = __libc_malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t n)
{
    count(__builtin_return_address(0), news);
    void *p = __libc_malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    count(__builtin_return_address(0), news);
    return __libc_malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    count(__builtin_return_address(0), news);
    return __libc_malloc(n ? n : 1);
}
void operator delete[](void *p) noexcept
{
    __libc_free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void *p) noexcept
{
    __libc_free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    __libc_free(p);
}

// Every path once: levels, modes, colours, drags, reshapes and frames.
static void everything()
{
    for (unsigned char key : {'2', '3', '4', '5', '6', 'c', 'm', '1', 'M', 'C', '6', 'x'})
        onKeyboard(key, 10, 10);
    onSpecialKey(GLUT_KEY_UP, 0, 0);
    onSpecialKey(GLUT_KEY_DOWN, 0, 0);
    onSpecialKey(GLUT_KEY_LEFT, 0, 0);
    for (int button : {0, 2, 1})
        for (int state : {0, 1}) {
            onMouse(button, state, 5, 5);
            onMotion(300 + button, 200 - state);
        }
    onReshape(800, 500);
    onDisplay();
    onReshape(600, 600);
    for (int level = 1; level <= 6; level++)
        for (int mountain = 0; mountain <= 1; mountain++) {
            generateTerrainWith(level, 0.6f, mountain);
            drawTerrainWith(level, 1, mountain);
        }
    onDisplay();
    glFinish();
}

TEST(NoAllocation, SynthesisDrawingAndHandlersAllocateNothing)
{
    everything();  // the driver builds its buffers and shaders on first use
    everything();
    counting = true;
    everything();
    counting = false;
    EXPECT_EQ(news, 0) << "operator new calls";
    EXPECT_EQ(mallocs, 0) << "malloc, calloc and realloc calls";
    // Immediate mode is the drawing's mandated path; Mesa allocates inside it.
    std::printf("allocations by the GL driver and libraries meanwhile: %ld\n", driverMallocs);

    // The counter itself works: an allocation from this code is seen.
    mallocs = news = 0;
    counting = true;
    void *p = std::malloc(16);
    int *q = new int(3);
    counting = false;
    std::free(p);
    delete q;
    EXPECT_EQ(mallocs, 1);
    EXPECT_EQ(news, 1);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GlContext);
    return RUN_ALL_TESTS();
}
