#pragma once
// Text and CSV files read as a table: the encoding from the byte-order mark (else
// UTF-8 when the bytes are UTF-8, else GBK), lines split at CR LF, LF or CR and
// never cut in length, fields cut by a separator text or by fixed widths. A field
// quoted for the separator runs on across line ends, as spreadsheets write a cell
// that holds a line break: such a record is the lines together, their line ends
// kept as the file has them.

#include "platform/ado/result.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ado {

// Bigger text files are refused rather than read.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t(256) << 20;

// A record reads values of kMaxValueBytes each and kMaxRecordBytes together, as
// every other source does. Its text as the file has it is bounded as well, so that
// a line of separators alone, which holds no value, cannot take the memory: each
// value doubled by its quotes, and as much again for the quotes and separators
// around them.
inline constexpr std::size_t kMaxTextRecordBytes = 3 * kMaxRecordBytes;

struct TextFormat {
    enum class Split { none, delimited, fixed };
    bool header = false;                   // the first line names the columns
    Split split = Split::none;             // none: the whole line is one field
    std::string delimiter;                 // Split::delimited
    std::string widths;                    // Split::fixed: comma list of widths in characters
    bool trim_fixed = false;               // fixed fields lose surrounding spaces (Schema.ini FixedLength)
    std::string charset;                   // "" detects; else "65001", "1200", "1201" or "936"
    std::vector<std::string> column_names; // names of the first columns without a header line
    std::string quoted_for;                // Split::none: the separator its lines are cut at later,
                                           // whose quoted fields run on across line ends
};

// The separator whose quoted fields run on across line ends in this format: the
// delimiter, or for whole lines the one they are cut at later; empty when lines
// end records (fixed widths, no separator, a separator that holds a quote or a
// line end).
std::string record_separator(const TextFormat& format);

enum class TextError { none, missing, unreadable, too_large, not_text, record_too_long };

struct TextTable {
    std::string code_page;                  // "65001", "1200", "1201" or "936"
    std::vector<std::string> names;         // one per column
    std::vector<std::vector<std::string>> rows;  // a row may hold fewer fields than there are names
};

// The code page from the byte-order mark: EF BB BF "65001", FF FE "1200",
// FE FF "1201"; without a mark "65001" for well-formed UTF-8, else "936".
std::string detect_code_page(std::string_view bytes);

// Lines of decoded text; a final line end adds no empty line.
std::vector<std::string> split_lines(std::string_view text);

// Cutting a line at a separator text, the one cut every reader of delimited text
// lines uses: an empty line gives no field, an empty separator the whole line;
// matches only at character starts; a trailing separator adds no empty field.
// A field that begins with a double quote runs to its closing quote: a doubled
// quote inside it is one quote, the separator inside it is text, and a quote never
// closed takes the rest of the line (a separator holding a quote reads no quotes).
std::vector<std::string> split_by_separator(std::string_view line, std::string_view separator);

// Cutting a line into fields of the listed widths in characters (the list made
// half-width, spaces removed, cut at ","). The rest of a longer line is one more
// field; a line shorter than the widths gives fewer fields; an empty entry gives
// an empty field; an empty or all-zero list leaves the line whole.
std::vector<std::string> split_fixed_widths(std::string_view line, std::string_view widths);

std::vector<std::string> split_fields(std::string_view line, const TextFormat& format);

TextError read_text_table(std::string_view bytes, const TextFormat& format, TextTable& out, std::string& message);
TextError load_text_file(const std::string& path, const TextFormat& format, TextTable& out, std::string& message);

// The columns' names: the header's fields, then the given names, then F1, F2, ...;
// each unique, `columns` of them (at least one and at least the header's).
std::vector<std::string> text_column_names(const std::vector<std::string>& header, std::size_t columns,
                                           const TextFormat& format);

// Where the cut of lines into records stands: lines given back to be cut again
// (those after a quote that never closes), the lines and records taken so far.
struct TextRecordCut {
    std::deque<std::pair<std::string, std::string_view>> again;  // a line and the line end after it
    std::int64_t lines = 0;
    std::int64_t records = 0;
    std::uint64_t bytes = 0;  // of the lines the cut read, each time it read them
};

// The lines of a text file one at a time through a buffer of fixed size: the same
// lines, decoded from the same code page, as load_text_file cuts, without holding
// the file in memory.
//
// Lines become records as the whole-file reader makes them, by the same routine: a
// line whose field quoted for the format's separator is still open at its end runs
// on with the next lines, their line ends kept, to the line that closes the field.
// A quote that no later line closes takes the rest of its own line: the record ends
// there and the lines after it are cut again. A record past kMaxValueBytes in a
// value, kMaxRecordBytes in its values or kMaxTextRecordBytes in its text is refused
// whole, naming it and the file.
class TextLineReader {
public:
    TextLineReader() = default;
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The checks and messages of load_text_file. The code page comes from the
    // byte-order mark, else `charset`, else from a pass over the whole file.
    TextError open(const std::string& path, const std::string& charset, std::string& message);
    // The same, for records of the format: its charset, and lines run on while a
    // field quoted for its separator is open.
    TextError open(const std::string& path, const TextFormat& format, std::string& message);
    // The next line (or record) as UTF-8; false at the end, or on bytes that are no
    // text in the code page, a record past the bounds or a failed read (error() then
    // says which).
    bool next(std::string& line);
    // Back before the first line.
    bool rewind();
    TextError error() const { return error_; }
    const std::string& message() const { return message_; }
    const std::string& code_page() const { return code_page_; }
    // Bytes of lines the cut into records has read since the file was opened: how
    // often each byte is read, whatever the quotes do.
    std::uint64_t bytes_cut() const { return cut_bytes_ + cut_.bytes; }

private:
    friend struct TextFileLines;
    enum class Line { got, end, fault, too_long };
    bool restart();
    bool fill();
    Line next_line(std::string& line, std::string_view& end);
    Line decode(std::string_view raw, std::string& line);
    bool skip_lines(std::int64_t n);
    bool detect_code_page_by_pass();
    void check_rest();
    void fail(TextError e, const std::string& message);

    int fd_ = -1;
    std::string path_;
    std::string code_page_;
    TextFormat format_;       // lines alone, when opened with a charset
    std::string separator_;   // record_separator of the format, empty for lines
    std::string buffer_;      // bytes for UTF-8 and GBK, UTF-8 decoded from UTF-16
    std::size_t at_ = 0;      // start of the next line in buffer_
    std::string carry_;       // UTF-16 bytes that wait for the rest of their character
    bool end_of_file_ = false;
    TextRecordCut cut_;
    std::uint64_t cut_bytes_ = 0;  // of the cuts before the last rewind
    TextError error_ = TextError::none;
    std::string message_;
};

// A pass over a text file: its code page, the names of its columns and the number
// of its rows as read_text_table would give them.
struct TextFileShape {
    std::string code_page;
    std::vector<std::string> names;
    int64_t rows = 0;
};
TextError scan_text_file(const std::string& path, const TextFormat& format, TextFileShape& out, std::string& message);
// The same over an open reader, from its first line; the reader stands at its end after.
TextError scan_text_lines(TextLineReader& lines, const TextFormat& format, TextFileShape& out, std::string& message);

} // namespace kv::ado
