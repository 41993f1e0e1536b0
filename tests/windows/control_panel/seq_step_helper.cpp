// A step program for the sequencer's test: appends "<index> <auxiliary>|<folder>" to
// seq_calls.txt in its working folder and ends with 0, 7 and -1 for steps 0, 1, 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    char folder[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    if (FILE* f = std::fopen("seq_calls.txt", "a")) {
        std::fprintf(f, "%s %s|%s\n", argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "", folder);
        std::fclose(f);
    }
    const int index = argc > 1 ? std::atoi(argv[1]) : -9;
    return index == 0 ? 0 : index == 1 ? 7 : -1;
}
