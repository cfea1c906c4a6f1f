// Runs a libFuzzer target without libFuzzer: its initialisation, each input (the built-in seeds,
// then the files named on the command line, such as a crash artifact), then the process's normal
// exit. CTest runs the fuzzers this way in every build, so a target that fails on a seed or at exit
// is caught before a long fuzzing run would hide it.
#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {
// Seeds for both targets: relay lines and automation lines and strings, whole and cut short.
const char *const kSeeds[] = {
    "",
    "AIR\t1\tB\tCUE\tClip B\nAIR\t1\tB\tLO",
    "AIR\t1\tB\tLOAD\tMonday\t0930\n",
    "AIR\t1\tB\tREFRESH\nAIR\t1\tB\tCLIPNAME\tClip A\n",
    "AIR\t1\tB\tPLAYFROMSTART\nAIR\t1\tB\tPAUSE\tON\nAIR\t1\tB\tSTOP\n",
    "1\tS\t5\t \n1\tL\t3\t1\r\n1\tK\t1\t0\n1\tG\t",
    "00000100030011010000000000000000010000",
};

void run(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()),
                           static_cast<std::size_t>(input.size()));
}
} // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    for (const char *seed : kSeeds) {
        run(QByteArray(seed));
    }
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        run(file.readAll());
    }
    return 0;
}
