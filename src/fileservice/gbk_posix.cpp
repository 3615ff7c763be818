// The conversions through glibc's iconv.
#include <iconv.h>

#include <cerrno>

#include "fileservice/gbk.h"

namespace ncferry::fileservice {

namespace {

constexpr const char* kGbkName = "CP936";

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> Run(std::string_view in) {
        if (!Ok()) return std::nullopt;
        std::string out;
        // UTF-8 takes at most three bytes for a two-byte GBK character and the same for one
        // byte (the euro sign), GBK never more than UTF-8: 3x is always enough.
        out.resize(in.size() * 3 + 4);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                // EILSEQ, EINVAL (cut off inside a character) and E2BIG all end here.
                return std::nullopt;
            }
        }
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        out.resize(out.size() - dstLeft);
        return out;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    Converter c("UTF-8", kGbkName);
    return c.Run(gbk);
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    Converter c(kGbkName, "UTF-8");
    return c.Run(utf8);
}

}  // namespace ncferry::fileservice
