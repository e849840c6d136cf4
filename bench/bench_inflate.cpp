// Our own inflater (the byte stream layer's FlateDecode) against zlib on a
// few megabytes of page-content-like data. Prints the speed ratio at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/lowlevel/PdfFlateStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Text operators, positions and strings, as page content streams have them.
Bytes ContentStreamData(size_t size)
{
    // The fixed seed lets repeated runs of one build work on the same text.
    std::mt19937 engine(7);
    auto rng = [&engine]() { return static_cast<unsigned>(engine()); };
    static const char* const kWords[] = {"Lorem",       "ipsum",      "dolor",      "sit",   "amet",
                                         "consectetur", "adipiscing", "elit",       "sed",   "do",
                                         "eiusmod",     "tempor",     "incididunt", "labore"};
    std::string text;
    char line[160];
    while (text.size() < size) {
        // Gives fonts 1 to 4, sizes 9 to 14, x from 72 to 471.9 and y from 700 down to 100.1.
        std::snprintf(line, sizeof line, "BT\n/F%u %u Tf\n%.2f %.2f Td\n", rng() % 4 + 1, rng() % 6 + 9,
                      72 + (rng() % 4000) / 10.0, 700 - (rng() % 6000) / 10.0);
        text += line;
        std::string words;
        for (unsigned i = 0, n = rng() % 10 + 3; i < n; ++i)
            words += std::string(kWords[rng() % 14]) + " ";
        // The cast comes before the minus because negating an unsigned value would wrap. The
        // kerning runs from 0 to -299.
        std::snprintf(line, sizeof line, "[(%s)%d(%s)] TJ\nET\n", words.c_str(),
                      -static_cast<int>(rng() % 300), kWords[rng() % 14]);
        text += line;
        if (rng() % 8 == 0) {
            std::snprintf(line, sizeof line, "q %.3f 0 0 %.3f %u %u cm /Im%u Do Q\n0.5 g %u %u %u %u re f\n",
                          (rng() % 1000) / 100.0, (rng() % 1000) / 100.0, rng() % 600, rng() % 800, rng() % 9,
                          rng() % 600, rng() % 800, rng() % 200, rng() % 20);
            text += line;
        }
    }
    // Cuts the last block to reach exactly size bytes. It may end inside an operator, which does
    // not matter to a compressor.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

const Bytes& Plain()
{
    static const Bytes data = ContentStreamData(4 << 20);
    return data;
}

const Bytes& Compressed(int level)
{
    // One entry per level, compressed on first use. Map references stay valid when other levels
    // are added, so callers may keep the result.
    static std::map<int, Bytes> cache;
    Bytes& out = cache[level];
    if (out.empty()) {
        // Starts as the worst-case capacity. compress2 replaces it with the real length, to which
        // the buffer is then cut.
        uLongf size = compressBound(Plain().size());
        out.resize(size);
        if (compress2(out.data(), &size, Plain().data(), Plain().size(), level) != Z_OK)
            throw std::runtime_error("compress2 failed");
        out.resize(size);
    }
    return out;
}

void OurInflater(benchmark::State& state)
{
    // Fetched before the loop, so compressing is not timed.
    const Bytes& compressed = Compressed(static_cast<int>(state.range(0)));
    size_t total = 0;
    for (auto _ : state) {
        // A pass reads the stream to its end, so each one needs a new stream.
        CPdfFlateStream stream(
            new CPdfMemoryStream(compressed.data(), 0, static_cast<int>(compressed.size())), 1, 1, 1, 8);
        unsigned sum = 0;
        size_t count = 0;
        // Goes through GetChar byte by byte, so the cost of the stream interface is part of the
        // result. The sum keeps the compiler from dropping the reads.
        for (int c = stream.GetChar(); c != kEndOfData; c = stream.GetChar()) {
            sum += static_cast<unsigned>(c);
            ++count;
        }
        benchmark::DoNotOptimize(sum);
        // Guards against a fast but short or overlong output: each pass must deliver all 4194304
        // bytes.
        if (count != Plain().size())
            state.SkipWithError("wrong output size");
        total += count;
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
}

void ZlibInflate(benchmark::State& state)
{
    const Bytes& compressed = Compressed(static_cast<int>(state.range(0)));
    Bytes out(Plain().size());
    size_t total = 0;
    for (auto _ : state) {
        // Reset in each pass, because uncompress takes the capacity here and overwrites it with
        // the length produced.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, compressed.data(), compressed.size()) != Z_OK)
            state.SkipWithError("uncompress failed");
        // Touch every byte, as a reader of the data does.
        unsigned sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum += out[i];
        benchmark::DoNotOptimize(sum);
        total += size;
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
}

// The argument becomes part of the name, as in OurInflater/6. main looks results up by these
// names, so its list of levels must match.
BENCHMARK(OurInflater)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Skips aggregates such as mean and median. Dividing the accumulated CPU time by the
            // iterations gives seconds per pass, whatever unit the console shows.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.benchmark_name()] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that did not run, for instance because a filter left it out; main
    // then prints no ratio for that level.
    double Seconds(const std::string& name) const
    {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Must finish before the ratios are read, since the reporter is filled while the benchmarks
    // run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%.1f MB of content-stream data\n", Plain().size() / 1048576.0);
    for (const char* level : {"6", "9"}) {
        const double ours = reporter.Seconds(std::string("OurInflater/") + level);
        const double zlib = reporter.Seconds(std::string("ZlibInflate/") + level);
        // Needs both times, which also avoids a division by zero. With 30 ms for ours and 20 ms
        // for zlib it prints 1.50x.
        if (ours > 0 && zlib > 0)
            std::printf("level %s: our inflater takes %.2fx the CPU time of zlib (target: at most 2x)\n",
                        level, ours / zlib);
    }
    benchmark::Shutdown();
    return 0;
}
