// osvfilterhost: runs filters for the library in a process of their own.
// The library starts it beside itself; it is not a program to run by hand.
#include <cstdio>

#include "filterhost/CFilterHostServer.h"
#include "platform/HostChannel.h"
#include "platform/Platform.h"

int main(int argc, char** argv)
{
    DHostChannel channel;
    if (argc != 2 || !channel.open(argv[1])) {
        std::fputs(
            "osvfilterhost runs filters for the osv_ifilter64 library, which starts it;"
            " it is not run by hand.\n",
            stderr);
        return CFilterHostServer::badStart;
    }
    // Filters expect COM on the thread that calls them, as the library's
    // converter initialises it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CFilterHostServer server(channel);
    return server.run();
}
