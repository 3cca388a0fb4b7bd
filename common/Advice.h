#pragma once

#include <QString>
#include <QStringList>

#include "common/IniFile.h"
#include "common/Paths.h"

namespace dravix {

// What the author tool adds to a message so that it says what to do about the common
// mistakes: a path without its leading backslash, a web address, a name one letter off, a
// picture saved under another format's extension, a value cut at the length limit.

// The candidate closest to `name` (letter case ignored) when it is close enough to be the one
// meant: a slip of a letter or two, or the same name with another extension. Empty otherwise.
QString nearestName(const QString& name, const QStringList& candidates);

// An address on the web (http://, www., mailto: and the like) rather than a path on the disc.
bool looksLikeWebAddress(const QString& written);

// A web address written where a path on the disc belongs: that it is one, and what to do
// instead, with no word of where it was looked for ("\"https://...\" is a web address, ...").
QString webAddressProblem(const QString& written, PathUse use);

// A CMDPath that names a program followed by switches or a document ("\Setup\setup.exe /S"),
// which the menu takes for one file name: what to write instead. Empty when the value is not
// of that form or its program is not there.
QString commandLineAdvice(const QString& written, const QString& resolved);

// How to start the program `program` (as written) with `switches`, which the menu cannot pass.
QString switchesAdvice(const QString& program, const QString& switches);

// The aside a message about a file found from the other of the two roots carries, which the
// author tool keeps on the first such message only.
QString twoRootsExplained();

// What to do about a written path that names nothing (`resolved` is where it was looked for):
// the advice begins with "; " or ": " and follows "... does not exist". Empty when there is
// nothing better to say. A web address is webAddressProblem's.
QString missingPathAdvice(const QString& written, const QString& resolved);

// A picture file that is there but holds nothing (0 bytes): the menu shows no picture for it,
// whatever its extension. Empty otherwise.
QString emptyPictureProblem(const QString& written, const QString& resolved);

// A value shown on a label, where "&" marks the next character as a shortcut key: what the
// person sees instead of each single "&", and what to write. Empty when it holds none.
QString mnemonicAdvice(const QString& value);

// When the file holds a picture of another format than its extension names: what it holds and
// what to rename it to ("holds PNG data, but its name ends in .jpg ..."). Empty otherwise.
QString pictureContentAdvice(const QString& written, const QString& resolved);

// "[Section] Key: the value is N characters long ...": how long it is, where it is cut, what
// is lost.
QString cutValueMessage(const IniFile& ini, const QString& section, const QString& key,
                        const IniFile::Value& value);

}  // namespace dravix
