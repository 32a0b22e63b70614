#include "wright/source_tags.h"

#include "common/cyrillic_letters.h"
#include "questwright/record_text.h"

#include <algorithm>
#include <utility>

namespace wright::cli {
namespace {

// Quest texts mark variables with "_" and "=" too; names only with "%", as
// the converter treats the monster list.
MarkersRule markersOf(TextKind kind) {
    return kind == TextKind::Record ? MarkersRule::On : MarkersRule::Off;
}

// "a", "a and b", "a, b (twice) and c (3 times)": each run once, in the
// order of its first place, with its count.
std::string joined(const std::vector<std::string>& runs) {
    std::vector<std::pair<std::string, std::size_t>> counted;
    for (const std::string& run : runs) {
        const auto same = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == run; });
        if (same == counted.end())
            counted.emplace_back(run, 1);
        else
            ++same->second;
    }
    std::string text;
    for (std::size_t k = 0; k < counted.size(); ++k) {
        if (k > 0) text += k + 1 == counted.size() ? " and " : ", ";
        text += counted[k].first;
        if (counted[k].second == 2) text += " (twice)";
        if (counted[k].second > 2) text += " (" + std::to_string(counted[k].second) + " times)";
    }
    return text;
}

// What `from` holds more of than `other`, in the order of `from`.
std::vector<std::string> missingFrom(const std::vector<std::string>& from, std::vector<std::string> other) {
    std::vector<std::string> missing;
    for (const std::string& run : from) {
        const auto found = std::find(other.begin(), other.end(), run);
        if (found == other.end()) {
            missing.push_back(run);
        } else {
            other.erase(found);
        }
    }
    return missing;
}

}  // namespace

std::vector<std::string> keptRuns(std::string_view text, TextKind kind) {
    // Each run with its place in the text, both lists being views into it.
    std::vector<std::pair<std::size_t, std::string>> placed;
    const auto at = [text](std::string_view part) { return static_cast<std::size_t>(part.data() - text.data()); };
    if (kind == TextKind::Record) {
        for (const questwright::RecordTag& tag : questwright::recordTags(text))
            if (!questwright::isLineTag(tag.byte)) placed.emplace_back(at(tag.text), questwright::tagSpelling(tag));
    }
    for (const std::string_view variable : gameVariables(text, markersOf(kind)))
        placed.emplace_back(at(variable), std::string(variable));
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> runs;
    runs.reserve(placed.size());
    for (auto& [place, run] : placed) runs.push_back(std::move(run));
    return runs;
}

std::optional<std::string> keptRunsChange(std::string_view source, std::string_view translation, TextKind kind) {
    const std::vector<std::string> sourceRuns = keptRuns(source, kind);
    const std::vector<std::string> translationRuns = keptRuns(translation, kind);
    const std::vector<std::string> lacks = missingFrom(sourceRuns, translationRuns);
    const std::vector<std::string> adds = missingFrom(translationRuns, sourceRuns);
    if (lacks.empty() && adds.empty()) return std::nullopt;
    std::string change = "the translation";
    if (!lacks.empty()) change += " lacks " + joined(lacks) + " of its source";
    if (!lacks.empty() && !adds.empty()) change += " and";
    if (!adds.empty()) change += " adds " + joined(adds) + ", which its source lacks";
    return change;
}

std::string placeholdersFlag(TextKind kind) {
    // A raw Python string between double quotes: neither pattern holds one,
    // nor a comma, where translation tools split a line of flags.
    const std::string variables = gameVariablePattern(markersOf(kind));
    if (kind == TextKind::Name) return "placeholders:r\"" + variables + "\"";
    return "placeholders:r\"" + questwright::recordTagPattern() + "|" + variables + "\"";
}

}  // namespace wright::cli
