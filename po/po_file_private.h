#pragma once
// What the template writer shares with the fixtures that write translated
// catalogues for the tests: the catalogue built through libgettextpo and
// rendered, flags included.

#include "po/po_file.h"

#include <string>
#include <vector>

namespace wright::po {

// A template drops the translations, keeps its header fuzzy and names the
// language of its source; a translated catalogue keeps each entry's
// translation and fuzzy mark, as the tools that fill in a template leave it.
enum class CatalogueForm { Template, Translated };

// The bytes of a catalogue of `entries` in `form`. Throws PoError.
std::string catalogueBytes(const std::string& projectId, const std::vector<Entry>& entries, CatalogueForm form,
                           const std::string& sourceLanguage);

}  // namespace wright::po
