// "Did you mean" suggestions for misspelt command, process and parameter names.
#pragma once

#include <string>
#include <vector>

namespace kivimg {

// Edit distance: insertions, deletions, substitutions and swaps of two adjacent
// characters each count one.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate closest to `word` when it is near enough to be a misspelling of
// it (distance at most a third of its length, at least 1, or one name a prefix of
// the other); "" otherwise. The first of equally close candidates wins.
std::string Closest(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean 'NAME'?)" with `prefix` before the name, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& prefix = "");

}  // namespace kivimg
