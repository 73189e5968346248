// The one exported entry of the app library; the runner resolves it by name.
#include "ui/entry/main.h"

#if defined(_WIN32)
#define VELMORO_EXPORT __declspec(dllexport)
#else
#define VELMORO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VELMORO_EXPORT int velmoro_app_main(int argc, char **argv)
{
    return velmoro::runApplication(argc, argv);
}
