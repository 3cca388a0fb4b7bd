#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "common/Error.h"

namespace dravix::check {

// How the problems are printed: one line each, but never page after page of one kind. After
// the first few of a kind one line says how many more there are; notes are listed only when
// asked for, and counted in the summary by their kind.

// The same message about other values: its words with what varies (quoted values, sections,
// paths, numbers) taken out.
QString messageKind(const Diagnostic& d);

inline constexpr int kShownPerKind = 5;

QStringList listedLines(const std::vector<Diagnostic>& diagnostics, bool withNotes);

// "1 file", "2 files": the number and the word for it.
QString countOf(qint64 n, const char* one, const char* many);

// "clean" or "2 errors, 3 warnings".
QString verdict(const std::vector<Diagnostic>& diagnostics);

// "412 descriptions scroll, 1 title ends in "…"", empty without notes. A note's kind is its
// phrase for one and for many, separated by "|".
QString noteCounts(const std::vector<Diagnostic>& diagnostics);

}  // namespace dravix::check
