// The leak checker's settings for the tests that load the plug-in library
// and, through it, filter modules: with both loaded, the checker of this
// toolchain misreads a dynamic thread-local block at exit and crashes. Heap
// leaks are still found; only thread-local storage is left out of the roots.
// Read by the sanitizer runtime when there is one; unused otherwise.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}
