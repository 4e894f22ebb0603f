// Runs log commands in a process of its own, so that each run starts with a
// log that has never been opened. Used by openlog_test.cpp.
//
//   open NAME FOLDER DAYS KIND THRESHOLD   NAME or FOLDER "-null-" passes null;
//                                          reports "opened <n> writer|nowriter"
//                                          on stderr, n counting distinct managers
//   line TEXT                              WriteLog("%s", TEXT)
//   number N                               WriteLog("number %d of %s", N, "lines")
//   empty                                  WriteLog with an empty format
//   repeat HEXBYTES COUNT                  WriteLog("%s", the bytes COUNT times)
//   zone TZ                                takes local dates in the time zone TZ from now on
//   path                                   reports "path <OpenLogFilePath()>" on stderr
//
// Standard output carries nothing but what the log prints there.

#include "logmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char *argumentOrNull(const char *text)
{
    return strcmp(text, "-null-") == 0 ? nullptr : text;
}

bool decodeHex(const char *hex, std::string &bytes)
{
    const std::size_t length = strlen(hex);
    if (length % 2 != 0)
        return false;
    for (std::size_t i = 0; i < length; i += 2) {
        const std::string pair(hex + i, 2);
        char *end = nullptr;
        const long value = strtol(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

int usage(const char *what)
{
    fprintf(stderr, "bad command: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<CLogManager *> managers;
    int i = 1;
    while (i < argc) {
        const char *command = argv[i++];
        const int left = argc - i;
        if (strcmp(command, "open") == 0 && left >= 5) {
            CLogManager *manager = OpenLog(argumentOrNull(argv[i]), argumentOrNull(argv[i + 1]), atoi(argv[i + 2]),
                                           atoi(argv[i + 3]), atoi(argv[i + 4]));
            i += 5;
            std::size_t index = 0;
            while (index < managers.size() && managers[index] != manager)
                ++index;
            if (index == managers.size())
                managers.push_back(manager);
            fprintf(stderr, "opened %zu %s\n", index + 1, manager && manager->GetWriter() ? "writer" : "nowriter");
        } else if (strcmp(command, "line") == 0 && left >= 1) {
            REELSIFT_LOG("main", "%s", argv[i++]);
        } else if (strcmp(command, "number") == 0 && left >= 1) {
            REELSIFT_LOG("main", "number %d of %s", atoi(argv[i++]), "lines");
        } else if (strcmp(command, "empty") == 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
            REELSIFT_LOG("main", "");
#pragma GCC diagnostic pop
        } else if (strcmp(command, "repeat") == 0 && left >= 2) {
            std::string unit;
            if (!decodeHex(argv[i], unit))
                return usage(argv[i]);
            std::string text;
            for (int n = atoi(argv[i + 1]); n > 0; --n)
                text += unit;
            i += 2;
            REELSIFT_LOG("main", "%s", text.c_str());
        } else if (strcmp(command, "zone") == 0 && left >= 1) {
            setenv("TZ", argv[i++], 1);
            tzset();
        } else if (strcmp(command, "path") == 0) {
            fprintf(stderr, "path %s\n", OpenLogFilePath().c_str());
        } else {
            return usage(command);
        }
    }
    fflush(stdout);
    return 0;
}
