// Any bytes as a token answer and as an Authorization header: no crash,
// a token has both parts and survives its own form, a header the parser
// takes is the one the writer makes of its parameters.

#include <cstdlib>
#include <string>

#include "cloudprint/account/MPOAuthSignatureProvider.h"
#include "cloudprint/account/MPOAuthToken.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    if (auto token = MPOAuthToken::tokenWithFormText(text)) {
        if (token->token().empty() || token->secret().empty())
            std::abort();
        if (MPOAuthToken::tokenWithFormText(token->formText()) != token)
            std::abort();
    }
    (void)MPOAuthFormPairs(text);
    if (auto parameters = MPOAuthHeader::parse(text)) {
        MPOAuthParameters plain;
        for (const auto& parameter : *parameters)
            if (parameter.first != "realm" && parameter.first.find_first_of("\"=, ") == std::string::npos && !parameter.first.empty())
                plain.push_back(parameter);
        auto again = MPOAuthHeader::parse(MPOAuthHeader::headerValue(std::nullopt, plain));
        if (!again || *again != plain)
            std::abort();
    }
    return 0;
}
