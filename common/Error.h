#pragma once

#include <QSet>
#include <QString>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace dravix {

// Readers and steps return errors as values (Result, Decoded); DravixException is for faults
// that end an event handler, which its guard catches.
// A file that is there but cannot be read (a folder, a device, a read error of the medium) is
// not a missing one: the author fixes each differently.
enum class ErrorKind { Malformed, Unsupported, Truncated, TooLarge, NotFound, NotRegularFile, IoError };

QString errorKindName(ErrorKind kind);

// The words for an IoError: "read error at byte N of WHAT PATH" when a read failed part way
// (failedAt >= 0), or that the file could not be opened or examined (failedAt < 0).
QString readErrorMessage(const QString& what, const QString& nativePath, qint64 failedAt);

struct Error {
    ErrorKind kind = ErrorKind::Malformed;
    QString file;
    int line = 0;  // 0 when the line is unknown or does not apply
    QString message;

    QString describe() const;  // "file:line: message" for authors
};

// Reaching for the value of a failed result is a fault of ours, never of the disc: it stops
// the program with the error it held, in every build, rather than read an empty optional.
[[noreturn]] void resultHasNoValue(const Error& error);

template <class T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return checked(); }
    const T& value() const { return checked(); }
    T& operator*() { return checked(); }
    const T& operator*() const { return checked(); }
    T* operator->() { return &checked(); }
    const T* operator->() const { return &checked(); }
    const Error& error() const { return error_; }

  private:
    T& checked() {
        if (!value_) resultHasNoValue(error_);
        return *value_;
    }
    const T& checked() const {
        if (!value_) resultHasNoValue(error_);
        return *value_;
    }

    std::optional<T> value_;
    Error error_;
};

// A step that can fail but gives nothing back: ok, or the error that stopped it.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return error_; }

  private:
    Error error_;
    bool ok_ = true;
};

// A picture decoded in part: what could be decoded, and the damage that stopped the rest (a
// broken RLE stream, a JPEG cut short, a metafile record that cannot play). The value is
// always there to be shown; damage is for the author. Decoded<void> is the damage alone, for
// a step that draws rather than returns (a metafile played onto a painter).
template <class T>
struct Decoded {
    T value{};
    std::optional<Error> damage;  // its message is never empty

    bool whole() const { return !damage; }
};
template <>
struct Decoded<void> {
    std::optional<Error> damage;

    bool whole() const { return !damage; }
};

// What the menu's steps raise where the behaviour says "an error ends the handler".
class DravixException : public std::exception {
  public:
    explicit DravixException(Error error);
    const Error& error() const { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    Error error_;
    std::string what_;
};

// A note is what the person at the menu will see and the author most likely wants (a
// description that scrolls): the author tool counts notes, lists them when asked, and they
// alone never make a disc fail its check.
enum class Severity { Error, Warning, Note };

QString severityName(Severity severity);  // "error", "warning", "note"

struct Diagnostic {
    QString file;
    int line = 0;
    Severity severity = Severity::Error;
    QString message;
    // What kind of note this is, for the author tool's count ("description scrolls"); empty
    // for errors and warnings.
    QString noteKind = {};

    // Every problem is printed by these two, as GCC-style tools do: "file:line: error: message",
    // and "file: error: message" for one of the whole file (line 0).
    QString where() const;  // "file:line", or "file" at line 0
    QString format() const;
};

// The menu passes no sink and stays silent; the author tool collects everything.
class DiagnosticSink {
  public:
    // Problems kept at the most: a file of millions of bad lines would otherwise need
    // gigabytes to list them. One more line says that the list stops.
    static constexpr size_t kMaxItems = 100'000;

    // A problem already told (same file, line and words) is not told again: a section listed
    // in several places is read once for each, and two checks may find the same thing.
    void report(Diagnostic d) {
        if (items_.size() > kMaxItems) return;
        if (items_.size() == kMaxItems) {
            items_.push_back(
                {d.file, 0, Severity::Warning,
                 QStringLiteral("more than %1 problems; the rest are not listed").arg(kMaxItems)});
            told_.clear();
            return;
        }
        const QString key =
            d.file + QLatin1Char('\n') + QString::number(d.line) + QLatin1Char('\n') + d.message;
        if (told_.contains(key)) return;
        told_.insert(key);
        items_.push_back(std::move(d));
    }
    void error(const QString& file, int line, const QString& message) {
        report({file, line, Severity::Error, message});
    }
    void warning(const QString& file, int line, const QString& message) {
        report({file, line, Severity::Warning, message});
    }
    void note(const QString& file, int line, const QString& kind, const QString& message) {
        report({file, line, Severity::Note, message, kind});
    }
    const std::vector<Diagnostic>& items() const { return items_; }

  private:
    std::vector<Diagnostic> items_;
    QSet<QString> told_;
};

}  // namespace dravix
