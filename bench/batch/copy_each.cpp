// The I/O limit of a batch: what dd bs=64k does for one file, done for each file of a
// directory in one process. Every regular file whose name ends in the given suffix is read
// in 64 KiB blocks and written to a new file beside it (the name with ".CPY" added), as a
// batch reads its inputs and creates its outputs there. No process per file: a batch pays
// one process start too.
//
//   copy_each DIRECTORY SUFFIX
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_each DIRECTORY SUFFIX\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/", suffix = argv[2];
    std::vector<std::string> names;
    if (DIR* d = opendir(argv[1])) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(),
                                                      suffix) == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    static char block[65536];
    for (const std::string& n : names) {
        int in = open((dir + n).c_str(), O_RDONLY | O_CLOEXEC);
        int out = open((dir + n + ".CPY").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (in < 0 || out < 0) {
            std::perror(n.c_str());
            return 1;
        }
        ssize_t got;
        while ((got = read(in, block, sizeof block)) > 0)
            if (write(out, block, size_t(got)) != got) {
                std::perror(n.c_str());
                return 1;
            }
        if (got < 0 || close(in) != 0 || close(out) != 0) {
            std::perror(n.c_str());
            return 1;
        }
    }
    std::printf("%zu\n", names.size());
    return 0;
}
