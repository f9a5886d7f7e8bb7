#pragma once

// Rounds for the benchmarks: the program's side and the floor take turns over
// several rounds (who goes first alternates too), so that both see the same load
// of a machine shared with other work. Each round gives a ratio; the median
// ratio is the figure, the spread tells how far the load moved it.
//
// Options common to every benchmark (removed from argv before the benchmark
// reads its own arguments):
//   --rounds N (or --rounds=N, or the environment variable BENCH_ROUNDS)
//   --quick    (or BENCH_QUICK=1): small data and 3 rounds, for smoke runs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct RoundOptions {
    int rounds = 5;
    bool quick = false;
};

inline int positiveNumber(const char* text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000) {
        std::fprintf(stderr, "%s must be a number from 1 to 1000, not \"%s\"\n", what, text);
        std::exit(2);
    }
    return int(value);
}

// Reads the round options from the environment and the command line (the
// command line wins) and leaves the remaining arguments in argv.
inline RoundOptions takeRoundOptions(int& argc, char** argv, int normalRounds = 5) {
    RoundOptions options;
    const char* quick = std::getenv("BENCH_QUICK");
    options.quick = quick && *quick && std::strcmp(quick, "0") != 0;
    const char* rounds = std::getenv("BENCH_ROUNDS");
    int explicitRounds = rounds && *rounds ? positiveNumber(rounds, "BENCH_ROUNDS") : 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--quick") == 0) {
            options.quick = true;
        } else if (std::strcmp(arg, "--rounds") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "--rounds needs a number\n");
                std::exit(2);
            }
            explicitRounds = positiveNumber(argv[++i], "--rounds");
        } else if (std::strncmp(arg, "--rounds=", 9) == 0) {
            explicitRounds = positiveNumber(arg + 9, "--rounds");
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    options.rounds = explicitRounds > 0 ? explicitRounds : options.quick ? 3 : normalRounds;
    return options;
}

// Whether the program's side goes first in the given round (0-based).
inline bool programFirst(int round) {
    return round % 2 == 0;
}

// Value at fraction q (0..1) of sorted values, interpolated between neighbours.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const double position = q * double(values.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

// Collects the rounds' times and prints them as they come and the summary at the end.
class RoundTable {
public:
    // unit: "s" or "ms"; scale turns seconds into that unit.
    RoundTable(const char* programLabel, const char* floorLabel, const char* unit = "s",
               double scale = 1.0)
        : m_programLabel(programLabel), m_floorLabel(floorLabel), m_unit(unit), m_scale(scale) {}

    void add(double programSeconds, double floorSeconds) {
        m_program.push_back(programSeconds);
        m_floor.push_back(floorSeconds);
        const double ratio = programSeconds / floorSeconds;
        m_ratios.push_back(ratio);
        const int round = int(m_ratios.size());
        std::printf("round %d: %s %.3f %s, %s %.3f %s, ratio %.3f (%s first)\n", round,
                    m_programLabel.c_str(), programSeconds * m_scale, m_unit.c_str(),
                    m_floorLabel.c_str(), floorSeconds * m_scale, m_unit.c_str(), ratio,
                    programFirst(round - 1) ? m_programLabel.c_str() : m_floorLabel.c_str());
        std::fflush(stdout);
    }

    double medianRatio() const { return quantile(m_ratios, 0.5); }

    // goal: the largest acceptable median ratio, or 0 where there is none.
    void printSummary(double goal = 0) const {
        const int rounds = int(m_ratios.size());
        std::printf("median %s %.3f %s, median %s %.3f %s\n", m_programLabel.c_str(),
                    quantile(m_program, 0.5) * m_scale, m_unit.c_str(), m_floorLabel.c_str(),
                    quantile(m_floor, 0.5) * m_scale, m_unit.c_str());
        std::printf("median ratio %.3f over %d round%s", medianRatio(), rounds,
                    rounds == 1 ? "" : "s");
        if (goal > 0)
            std::printf(" (goal <= %.2f: %s)", goal, medianRatio() <= goal ? "met" : "NOT met");
        std::printf("\nratio spread: min-max %.3f-%.3f, interquartile %.3f-%.3f\n",
                    quantile(m_ratios, 0), quantile(m_ratios, 1), quantile(m_ratios, 0.25),
                    quantile(m_ratios, 0.75));
        std::fflush(stdout);
    }

private:
    std::string m_programLabel, m_floorLabel, m_unit;
    double m_scale;
    std::vector<double> m_program, m_floor, m_ratios;
};

} // namespace bench
