/*
 * Sorts printer model names by running them through regular expressions that are compiled on first
 * use. The searches are unanchored, so the starred bracket groups around each core may match
 * nothing, and only the core decides. The colour and duplex tests first require the Rowlite test
 * to pass, then look for a further mark in the same name.
 */
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

#include <regex.h>

#include <memory>
#include <string>

namespace NSString_NSStringModelNameExtension {

namespace {

// A POSIX basic regular expression compiled once for the process.
class CompiledPattern {
public:
    // If compilation fails, m_ok stays false and every later match answers false.
    CompiledPattern(const char* pattern, bool ignoreCase)
    {
        m_ok = regcomp(&m_regex, pattern, REG_NOSUB | (ignoreCase ? REG_ICASE : 0)) == 0;
    }
    ~CompiledPattern()
    {
        if (m_ok)
            regfree(&m_regex);
    }
    // regex_t owns memory that the destructor frees, so a copy would free it twice.
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    bool matches(std::string_view name) const
    {
        if (!m_ok)
            return false;
        // regexec needs a terminated string, which a string_view does not promise.
        const std::string text(name);
        return regexec(&m_regex, text.c_str(), 0, nullptr, 0) == 0;
    }

private:
    regex_t m_regex {};
    bool m_ok { false };
};

// Function-local statics: the first use compiles, once, even on two threads.
const CompiledPattern& rowlite()
{
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*[ ]*[Color]*[ ]*\\<R[ow]*l[ite]*\\>[A-Z,0-9,a-z, ]*", true);
    return p;
}
const CompiledPattern& draftmark()
{
    // Short forms pass too: in "DM 400" both bracket runs are empty and the word is just D and M.
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*\\<[D,d][raft]*[M,m][ark]*\\>[A-Z,0-9,a-z,--, ]*", true);
    return p;
}
const CompiledPattern& colorWord()
{
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*[A-Z,a-z,0-9, ]*[C,c]olor[A-Z,a-z,0-9, ]*", false);
    return p;
}
const CompiledPattern& colorCode()
{
    // A word starting with C, a letter and a digit, such as "CP2025"; "C500" has no letter in
    // second place.
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*[A-Z,a-z,0-9, ]*\\<C[A-Z][0-9][A-Z,a-z,0-9, ]*", false);
    return p;
}
const CompiledPattern& duplex()
{
    // Wants d or x in the letters after a digit: "Rowlite 4250dtn" matches at "0d", "Rowlite
    // 4250tn" does not.
    static const CompiledPattern p(
        "[Marsden,--,Quilter,VQ, ]*[ ]*[Color]*[ ]*\\<R[ow]*l[ite]*\\>[ ]*[0-9,A-Z,a-z, ]*[0-9][0-9]*[a-c,e-z]*[d,x]", false);
    return p;
}
const CompiledPattern& yarrowinPro()
{
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*[ ]*\\<Y[arrow]*[I,i]*[n]*[ ]*P[ro]*\\>[A-Z,0-9,a-z, ]*", true);
    return p;
}
const CompiledPattern& broadleafPro()
{
    static const CompiledPattern p("[Marsden,--,Quilter,VQ, ]*[ ]*\\<Broadleaf*[ ]*P[ro]*\\>[A-Z,0-9,a-z, ]*", true);
    return p;
}

} // namespace

bool isRowliteDeviceModelName(std::string_view name) { return rowlite().matches(name); }
bool isDraftmarkDeviceModelName(std::string_view name) { return draftmark().matches(name); }

bool isColorRowliteDeviceModelName(std::string_view name)
{
    if (!isRowliteDeviceModelName(name))
        return false;
    return colorWord().matches(name) || colorCode().matches(name);
}

bool isRowliteDeviceWithDuplexModelName(std::string_view name)
{
    return isRowliteDeviceModelName(name) && duplex().matches(name);
}

bool isYarrowinProDeviceModelName(std::string_view name)
{
    return yarrowinPro().matches(name) || broadleafPro().matches(name);
}

} // namespace NSString_NSStringModelNameExtension
