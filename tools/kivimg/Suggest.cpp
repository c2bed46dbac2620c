/*
 * Finds the known name nearest to a mistyped word and phrases it as a hint to append to an error
 * message. DidYouMean asks Closest for a name, Closest scores the candidates through Distance, and
 * Distance uses EditDistance unless a shared prefix settles the score first. Nothing is kept
 * between calls, so the result depends on the arguments alone, including the order of the
 * candidates.
 */
#include "Suggest.h"

#include <algorithm>

namespace kivimg {

std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j]: distance between the first i characters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Without this case a swap such as "otu" for "out" would cost two substitutions
            // instead of one step.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

namespace {

// One name a prefix of the other ("output" for "out") counts as a near miss.
std::size_t Distance(const std::string& word, const std::string& candidate) {
    const std::size_t shorter = std::min(word.size(), candidate.size());
    if (shorter >= 3 && word.compare(0, shorter, candidate, 0, shorter) == 0) return 1;
    return EditDistance(word, candidate);
}

}  // namespace

std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    // The limit is a third of the length, rounded to the nearest whole number: 4 letters allow 1,
    // 8 letters allow 3.
    std::size_t bestDistance = std::max<std::size_t>(1, (word.size() + 1) / 3);
    for (const std::string& c : candidates) {
        const std::size_t d = Distance(word, c);
        // The first test rejects matches that replace the whole word: "x" has limit 1, but a
        // distance of 1 is not below its length. A tie counts only while best is empty, so a
        // distance equal to the limit is still accepted and a later equal candidate does not
        // displace the first.
        if (d < word.size() && (d < bestDistance || (d == bestDistance && best.empty()))) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& prefix) {
    const std::string best = Closest(word, candidates);
    return best.empty() ? "" : " (did you mean '" + prefix + best + "'?)";
}

}  // namespace kivimg
