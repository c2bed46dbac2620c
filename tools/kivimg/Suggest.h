// "Did you mean" suggestions for misspelt command, process and parameter names.
#pragma once

#include <string>
#include <vector>

namespace kivimg {

// Levenshtein distance: insertions, deletions and substitutions of one character.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate closest to `word` when it is near enough to be a misspelling of
// it (distance at most 2 plus a quarter of its length, and less than its length);
// "" otherwise. The first of equally close candidates wins.
std::string Closest(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean 'NAME'?)" with `prefix` before the name, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& prefix = "");

}  // namespace kivimg
