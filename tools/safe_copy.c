/* The floor that any safe rewrite of a file pays, for the speed comparison:
 * reads the input whole, writes it to a new file beside the output, flushes
 * that to disk and renames it over the output. Nothing else: no format, no
 * checks beyond the system calls' own.
 *
 *   safe_copy input output
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what)
{
    perror(what);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "use: %s input output\n", argc > 0 ? argv[0] : "safe_copy");
        return 1;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0)
        return fail(argv[1]);
    const size_t room = (size_t)info.st_size + 1;
    unsigned char* const bytes = malloc(room);
    size_t size = 0;
    for (ssize_t got; bytes != NULL && (got = read(in, bytes + size, room - size)) > 0;)
        size += (size_t)got;
    close(in);
    if (bytes == NULL)
        return fail("malloc");

    const char* const slash = strrchr(argv[2], '/');
    const int folder = slash == NULL ? 0 : (int)(slash - argv[2] + 1);
    char name[4096];
    snprintf(name, sizeof name, "%.*s.safe_copy-XXXXXX", folder, argv[2]);
    const int out = mkstemp(name);
    if (out < 0)
        return fail(name);
    for (size_t done = 0; done < size;) {
        const ssize_t written = write(out, bytes + done, size - done);
        if (written <= 0)
            return fail(name);
        done += (size_t)written;
    }
    if (fsync(out) != 0 || close(out) != 0 || rename(name, argv[2]) != 0)
        return fail(name);
    free(bytes);
    return 0;
}
