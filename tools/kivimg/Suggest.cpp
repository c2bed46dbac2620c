#include "Suggest.h"

#include <algorithm>
#include <numeric>

namespace kivimg {

std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = 2 + word.size() / 4;
    for (const std::string& c : candidates) {
        const std::size_t d = EditDistance(word, c);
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
