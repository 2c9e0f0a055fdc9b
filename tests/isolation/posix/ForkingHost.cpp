// The real filter host with a process left behind in its group, as a
// filter's own child would be: this program starts a child that sleeps
// (its pid written to the file OSV_HOSTILE_CHILD_FILE names) and becomes
// the real host, keeping its pid, its group and its channel.
#include <unistd.h>

#include <fstream>

#include <cstdlib>

int main(int argc, char** argv)
{
    const pid_t child = fork();
    if (child == 0) {
        sleep(600);
        _exit(0);
    }
    const char* file = std::getenv("OSV_HOSTILE_CHILD_FILE");
    if (file != nullptr) std::ofstream(file, std::ios::trunc) << child;
    if (argc < 2) return 2;
    char* const arguments[] = {const_cast<char*>(OSV_REAL_HOST), argv[1], nullptr};
    execv(OSV_REAL_HOST, arguments);
    return 127;
}
