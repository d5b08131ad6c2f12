// Which paths the fast kernels take. Each kernel of this folder has a
// portable twin beside it, in namespace est::fast::portable, that says in
// plain code (or a library call) what the kernel does. A build with
// EST_PORTABLE defined (the CMake option of that name) takes the twins
// alone, so that the tests run them too; otherwise a kernel takes SSE2
// where the machine has it, and word-at-a-time bit tricks on any machine.
// EST_NO_SSE2 builds what a machine without SSE2 compiles: the words alone.
#pragma once

#if !defined(EST_PORTABLE) && !defined(EST_NO_SSE2) && defined(__SSE2__)
#define EST_FAST_SSE2 1
#else
#define EST_FAST_SSE2 0
#endif

#if !defined(EST_PORTABLE)
#define EST_FAST_WORDS 1
#else
#define EST_FAST_WORDS 0
#endif
