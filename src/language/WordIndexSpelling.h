// Hands the spellchecker's word rules to the paragraphs' word index: quote
// forms, which leading apostrophes belong to a word, and spelling endings.
#pragma once

namespace qm {

// Fills the spelling hooks of the word index, keeping the others.
void InstallWordIndexSpelling();

}  // namespace qm
