// The lines that tell what the score could not hold, one per kind of loss.
#include <array>

#include "wrkxml/score.hpp"

namespace wrkxml {

namespace {

// Pairs a singular and a plural wording for each kind of loss and hands the table, with the
// counts, to the shared reporter. A row does not name its kind, so the order of the rows has to
// follow that of the counts. A row too many does not compile; one too few does.
constexpr std::array<common::LossLine, kLossKinds> kLossLines = {{
    {"event that is no note left out", "events that are no notes left out"},
    {"note of a key below 12 or above 127 left out", "notes of a key below 12 or above 127 left out"},
    {"note joined a chord to fit four voices", "notes joined a chord to fit four voices"},
    {"note left out, its key already in the chord it had to join",
     "notes left out, their key already in the chord they had to join"},
    {"key signature of a KeySig above 11 written as C", "key signatures of a KeySig above 11 written as C"},
    {"meter entry with a numerator of 0 or a denominator code above 5 left out",
     "meter entries with a numerator of 0 or a denominator code above 5 left out"},
    {"tempo entry of bpm 0 left out", "tempo entries of bpm 0 left out"},
    {"tempo entry after the last measure left out", "tempo entries after the last measure left out"},
}};

}  // namespace

// Counts are added in more than one pass (surveyScore adds the events that are no notes,
// writeTrack the unwritable keys), so this belongs after the last.
void reportLosses(const Losses& losses)
{
    common::reportLosses("wrkxml", kLossLines, losses);
}

}  // namespace wrkxml
