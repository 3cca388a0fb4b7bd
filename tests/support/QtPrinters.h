#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for Qt strings (lists print through their elements).
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
