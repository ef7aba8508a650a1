// A stand-in for a presentation program: writes its arguments, one a line,
// to the file named by LARENDO_ARGS, so a test sees what it was started with.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *file = std::getenv("LARENDO_ARGS");
    if (!file)
        return 2;
    std::FILE *out = std::fopen(file, "wb");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 1;
}
