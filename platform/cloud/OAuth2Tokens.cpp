/*
 * Turns a token endpoint's answer into tokens, and tokens into the JSON text that is stored and
 * back again. The two readers differ in strictness: an answer from the service is refused with a
 * reason when an entry is malformed, while a stored record only needs its account and access token
 * and drops other entries it cannot use. Lifetimes become absolute times on arrival, so that
 * expiry can be judged later against any clock reading.
 */
#include "platform/cloud/OAuth2Tokens.h"

#include <algorithm>
#include <cctype>

#include "platform/cloud/CloudError.h"
#include "platform/foundation/JSON.h"

namespace platform::cloud {

namespace oauth2_tokens_detail {

// Ten years: longer lifetimes are taken as a broken answer.
constexpr long long kLongestLifetime = 10LL * 366 * 24 * 3600;

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 may be.
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Error badAnswer(const std::string& description)
{
    return cloudError(kCloudServiceErrorBadAnswer, description);
}

} // namespace oauth2_tokens_detail

// A token without an expiry never counts as expired. The bound is inclusive: with an end at 3600
// and a margin of 60, it is expired from 3540 on.
bool OAuth2Tokens::isExpired(Date now, double margin) const
{
    return expiresAt && now.timeIntervalSince1970() + margin >= expiresAt->timeIntervalSince1970();
}

std::string OAuth2Tokens::encoded() const
{
    Value record = Value::dictionary({ { "account", account }, { "access_token", accessToken }, { "token_type", tokenType },
        { "scope", scope }, { "extra", extra } });
    // Entries without a value are left out and not written as null, and decoded() reads their
    // absence as "none".
    if (refreshToken)
        record.set("refresh_token", *refreshToken);
    if (expiresAt)
        record.set("expires_at", Value(expiresAt->timeIntervalSince1970()));
    auto text = JSON::serialize(record);
    // A record that cannot be serialized gives an empty string; there is no other sign of the
    // failure.
    return text.ok() ? *text : std::string();
}

std::optional<OAuth2Tokens> OAuth2Tokens::decoded(const std::string& text)
{
    auto record = JSON::parse(text);
    if (!record.ok() || !record->isDictionary())
        return std::nullopt;
    const Value& value = *record;
    // Without an account or an access token the record is of no use, so it is treated as no tokens
    // at all.
    if (!value["account"].isString() || !value["access_token"].isString() || value["access_token"].stringValue().empty())
        return std::nullopt;
    OAuth2Tokens tokens;
    tokens.account = value["account"].stringValue();
    tokens.accessToken = value["access_token"].stringValue();
    tokens.tokenType = value["token_type"].stringValue("bearer");
    tokens.scope = value["scope"].stringValue();
    if (value["refresh_token"].isString() && !value["refresh_token"].stringValue().empty())
        tokens.refreshToken = value["refresh_token"].stringValue();
    // Seconds since 1970, as encoded() writes them; without a number the token has no expiry.
    if (value["expires_at"].isNumber())
        tokens.expiresAt = Date(value["expires_at"].realValue());
    if (value["extra"].isDictionary())
        tokens.extra = value["extra"];
    return tokens;
}

// Checks the entries one after another and returns at the first bad one, so a caller never gets
// half-filled tokens. Null counts as missing for the optional entries.
Result<OAuth2Tokens> OAuth2Tokens::fromTokenAnswer(std::string_view json, Date now, const std::string& accountIdKey)
{
    using oauth2_tokens_detail::badAnswer;
    auto parsed = JSON::parse(json);
    if (!parsed.ok())
        return cloudError(kCloudServiceErrorBadAnswer, "The token answer is not JSON.", parsed.error());
    if (!parsed->isDictionary())
        return badAnswer("The token answer is not an object.");
    // A copy of its own, because the secrets are removed from it at the end.
    Value answer = *parsed;
    OAuth2Tokens tokens;
    const Value& access = answer["access_token"];
    if (!access.isString() || access.stringValue().empty())
        return badAnswer("The token answer has no access token.");
    tokens.accessToken = access.stringValue();
    if (const Value& type = answer["token_type"]; !type.isNull()) {
        // Compared without regard to case, so "Bearer" passes and "mac" is refused; the lower-case
        // form is what is kept.
        if (!type.isString() || oauth2_tokens_detail::lowercase(type.stringValue()) != "bearer")
            return badAnswer("The token answer's token type is not bearer.");
        tokens.tokenType = "bearer";
    }
    if (const Value& refresh = answer["refresh_token"]; !refresh.isNull()) {
        if (!refresh.isString())
            return badAnswer("The token answer's refresh token is not text.");
        // An empty refresh token is taken as none, so it is never mistaken for one that can be
        // traded.
        if (!refresh.stringValue().empty())
            tokens.refreshToken = refresh.stringValue();
    }
    if (const Value& lifetime = answer["expires_in"]; !lifetime.isNull()) {
        // Stays -1 for whatever cannot be read as a whole number, so the one range check below
        // refuses "soon", fractions and negative values alike.
        long long seconds = -1;
        if (lifetime.isInteger()) {
            seconds = lifetime.integerValue();
        } else if (lifetime.isString()) {
            const std::string text = lifetime.stringValue();
            // Twelve digits at most keep stoll from throwing on overflow; the largest,
            // 999999999999, is still refused by the limit of 316224000 seconds.
            if (!text.empty() && text.size() <= 12 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
                seconds = std::stoll(text);
        }
        if (seconds < 0 || seconds > oauth2_tokens_detail::kLongestLifetime)
            return badAnswer("The token answer's lifetime is out of range.");
        tokens.expiresAt = now.addingTimeInterval(static_cast<double>(seconds));
    }
    if (const Value& scope = answer["scope"]; !scope.isNull()) {
        if (!scope.isString())
            return badAnswer("The token answer's scope is not text.");
        tokens.scope = scope.stringValue();
    }
    // Stands when no key is configured or the answer lacks the entry. A whole number is kept as
    // its digits, so 12345678901 becomes "12345678901".
    tokens.account = kDefaultAccount;
    if (!accountIdKey.empty()) {
        const Value& id = answer[accountIdKey];
        if (id.isString() && !id.stringValue().empty())
            tokens.account = id.stringValue();
        else if (id.isInteger())
            tokens.account = std::to_string(id.integerValue());
        else if (!id.isNull())
            return badAnswer("The token answer's account is neither text nor a whole number.");
    }
    // Both secrets are already in fields of their own; taking them out keeps them from being
    // stored a second time within the extra entries.
    answer.remove("access_token");
    answer.remove("refresh_token");
    tokens.extra = answer;
    return tokens;
}

} // namespace platform::cloud
