/*
 * Writes a complete Apache configuration into a private temporary folder, runs apache2 on it as a
 * child process and reads its logs back. start() prepares the folder, the served files and the
 * certificate, then picks ports, writes httpd.conf and launches, trying again with new ports when
 * a launch fails. The ports and httpd.conf outlive a stop, so renewing the certificate needs only
 * new key files and another launch. The log format in the configuration and the parser in
 * accessLog() depend on each other.
 */
#include "tests/support/ApacheDAVServer.h"

#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace testsupport {

namespace {

constexpr const char* kModules = "/usr/lib/apache2/modules/";
// The setpriv arguments in launch() spell out the same number; if the two differed, the server
// would not own the folder handed to it.
constexpr uid_t kNobody = 65534;

// Each byte gives two characters, the high four bits first, so 0xAF becomes "af" and a 16-byte MD5
// becomes 32 characters.
std::string digestHex(const std::string& text, const EVP_MD* md)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// Apache's "{SHA}" password form: base64 of the SHA-1 of the password.
std::string shaPassword(const std::string& password)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(password.data(), password.size(), digest, &length, EVP_sha1(), nullptr);
    // A 20-byte SHA-1 encodes to 28 characters and a closing NUL, which fits here and lets the
    // buffer be read as a C string.
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return "{SHA}" + std::string(reinterpret_cast<const char*>(encoded));
}

// lchown changes a symbolic link itself and not its target, so no file outside the folder changes
// owner through a link. Without root there is nothing to hand over, since launch() then runs
// Apache as the current user.
void handToNobody(const std::string& path)
{
    if (::getuid() != 0)
        return;
    static_cast<void>(::lchown(path.c_str(), kNobody, kNobody));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        static_cast<void>(::lchown(entry.path().c_str(), kNobody, kNobody));
}

// For example, "dav" becomes "LoadModule dav_module /usr/lib/apache2/modules/mod_dav.so".
std::string loadModule(const std::string& name)
{
    return "LoadModule " + name + "_module " + kModules + "mod_" + name + ".so\n";
}

} // namespace

ApacheDAVServer::ApacheDAVServer(ApacheDAVOptions options)
    : m_options(std::move(options))
{
    m_documents = m_options.documentRoot.empty() ? m_dir.file("docs") : m_options.documentRoot;
    std::filesystem::create_directories(m_documents);
}

// The server has to end before m_dir is destroyed, because that deletes the folder holding its
// configuration, logs and lock database.
ApacheDAVServer::~ApacheDAVServer() { stop(); }

void ApacheDAVServer::stop() { m_process.stop(); }

// Returns false so that a caller can record the reason and give up in a single return statement.
bool ApacheDAVServer::fail(std::string reason)
{
    m_reason = std::move(reason);
    return false;
}

std::string ApacheDAVServer::base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
std::string ApacheDAVServer::httpsBase() const { return "https://127.0.0.1:" + std::to_string(m_httpsPort); }
// The server listens on this address only when redirectToOtherAddress is set; the ports are the
// same as on 127.0.0.1.
std::string ApacheDAVServer::otherAddressBase(bool https) const
{
    return (https ? "https://" : "http://") + std::string(kOtherAddress) + ":" + std::to_string(https ? m_httpsPort : m_port);
}

bool ApacheDAVServer::makeCertificate()
{
    const std::string dir = m_dir.path();
    // The key is left unencrypted (-nodes) so that Apache can start without asking for a
    // passphrase. Both addresses are named in the certificate, so a client that checks it can
    // follow the redirect to the second one.
    return runCommand({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,IP:" + std::string(kOtherAddress), "-keyout",
               dir + "/key.pem", "-out", dir + "/cert.pem" },
               dir + "/openssl.log")
        == 0;
}

bool ApacheDAVServer::writeConfiguration()
{
    const ApacheDAVOptions& o = m_options;
    const std::string dir = m_dir.path();
    const std::string port = std::to_string(m_port);
    const std::string httpsPort = std::to_string(m_httpsPort);
    std::ostringstream conf;
    // accessLog() reads the fields of this LogFormat by position, so a field added, removed or
    // moved here must change there too.
    conf << "ServerRoot \"" << dir << "\"\n"
         << "ServerName 127.0.0.1\n"
         << "DefaultRuntimeDir \"" << dir << "/run\"\n"
         << "PidFile \"" << dir << "/run/httpd.pid\"\n"
         << "ErrorLog \"" << dir << "/run/error.log\"\n"
         << "LogFormat \"%m\\t%U%q\\t%{Depth}i\\t%{User-Agent}i\\t%{Content-Type}i\\t%{Content-Length}i\\t%>s\\t%A\\t%u\" dav\n"
         << "CustomLog \"" << dir << "/run/access.log\" dav\n";
    conf << loadModule("mpm_prefork") << loadModule("authz_core") << loadModule("dav") << loadModule("dav_fs");
    if (o.authentication != ApacheDAVOptions::Authentication::None)
        conf << loadModule("authn_core") << loadModule("authn_file") << loadModule("authz_user");
    if (o.authentication == ApacheDAVOptions::Authentication::Basic)
        conf << loadModule("auth_basic");
    if (o.authentication == ApacheDAVOptions::Authentication::Digest)
        conf << loadModule("auth_digest");
    if (o.redirectToOtherAddress)
        conf << loadModule("alias") << loadModule("rewrite");
    if (o.https)
        conf << loadModule("ssl") << loadModule("socache_shmcb");
    // Zero or a negative number of workers becomes 1. ServerLimit gets the same value because it
    // is the ceiling for MaxRequestWorkers.
    const int workers = std::max(1, o.maxWorkers);
    conf << "StartServers 1\nServerLimit " << workers << "\nMaxRequestWorkers " << workers << "\n"
         << "KeepAlive " << (o.keepAlive ? "On" : "Off") << "\n";
    if (o.unlimitedRequestBody)
        conf << "LimitRequestBody 0\n";
    conf << "DocumentRoot \"" << m_documents << "\"\n"
         << "DavLockDB \"" << dir << "/run/DavLock\"\n";
    if (o.depthInfinity)
        conf << "DavDepthInfinity On\n";

    // Who may do what.
    std::string who = "Require all granted\n";
    std::string authentication;
    if (o.authentication == ApacheDAVOptions::Authentication::Basic) {
        writeFile(dir + "/passwords", o.user + ":" + shaPassword(o.password) + "\n");
        authentication = "  AuthType Basic\n  AuthName \"" + o.realm + "\"\n  AuthBasicProvider file\n  AuthUserFile \"" + dir + "/passwords\"\n";
        who = "Require valid-user\n";
    } else if (o.authentication == ApacheDAVOptions::Authentication::Digest) {
        // A digest password file stores the MD5 of "user:realm:password", so the realm here must
        // be the very text given as AuthName, or no login would match.
        writeFile(dir + "/passwords", o.user + ":" + o.realm + ":" + digestHex(o.user + ":" + o.realm + ":" + o.password, EVP_md5()) + "\n");
        authentication = "  AuthType Digest\n  AuthName \"" + o.realm + "\"\n  AuthDigestProvider file\n  AuthUserFile \"" + dir
            + "/passwords\"\n  AuthDigestDomain /\n";
        who = "Require valid-user\n";
    }
    // "/after-login/...": redirected elsewhere once the login is accepted
    // (a rewrite in the folder runs after authentication).
    std::string afterLogin;
    if (o.redirectToOtherAddress)
        afterLogin = "  RewriteEngine On\n  RewriteCond %{SERVER_ADDR} =127.0.0.1\n"
                     "  RewriteRule ^after-login/(.*)$ %{REQUEST_SCHEME}://"
            + std::string(kOtherAddress) + ":%{SERVER_PORT}/$1 [R=302,L]\n";
    conf << "<Directory \"" << m_documents << "\">\n  Dav On\n" << authentication << "  " << who << afterLogin << "</Directory>\n";
    if (o.readOnlySubfolder) {
        std::filesystem::create_directories(m_documents + "/readonly");
        writeFile(m_documents + "/readonly/read-me.txt", "read only\n");
        // Require lines in an inner section replace those of the outer one by default, so the
        // login rule is repeated here. RequireAll then demands both: a logged-in user may still
        // GET, but a PUT is refused.
        conf << "<Directory \"" << m_documents << "/readonly\">\n" << authentication << "  <RequireAll>\n    " << who
             << "    Require method GET HEAD OPTIONS PROPFIND\n  </RequireAll>\n</Directory>\n";
    }

    // Addresses: the plain port, the https port, each also on the other
    // address when the redirect is wanted.
    std::vector<std::string> addresses { "127.0.0.1" };
    if (o.redirectToOtherAddress)
        addresses.push_back(kOtherAddress);
    for (const std::string& address : addresses) {
        conf << "Listen " << address << ":" << port << "\n";
        if (o.https)
            conf << "Listen " << address << ":" << httpsPort << " https\n";
    }
    if (o.https)
        conf << "SSLSessionCache \"shmcb:" << dir << "/run/ssl_scache(512000)\"\n";
    for (const std::string& address : addresses) {
        // One virtual host is written per address and scheme: two addresses with https give four,
        // one address without it gives one.
        for (bool secure : { false, true }) {
            if (secure && !o.https)
                continue;
            conf << "<VirtualHost " << address << ":" << (secure ? httpsPort : port) << ">\n  ServerName " << address << "\n";
            if (secure)
                conf << "  SSLEngine on\n  SSLCertificateFile \"" << dir << "/cert.pem\"\n  SSLCertificateKeyFile \"" << dir << "/key.pem\"\n";
            // "/redirect/a/b" goes to "/a/b" on the other address, keeping the scheme of this
            // virtual host. The other address gets no such rule.
            if (o.redirectToOtherAddress && address == "127.0.0.1")
                conf << "  RedirectMatch 302 ^/redirect/(.*)$ " << otherAddressBase(secure) << "/$1\n";
            conf << "</VirtualHost>\n";
        }
    }
    writeFile(dir + "/httpd.conf", conf.str());
    return true;
}

bool ApacheDAVServer::launch()
{
    const std::string dir = m_dir.path();
    std::vector<std::string> argv { "apache2", "-f", dir + "/httpd.conf", "-DFOREGROUND" };
    // Only root can give files away and switch user. setpriv replaces itself with apache2, so the
    // process id held by m_process stays that of the server.
    if (::getuid() == 0) {
        handToNobody(dir);
        // A served folder inside the temporary one, such as its own "docs", was already handed
        // over by the call above; only a folder elsewhere needs its own.
        if (m_documents.rfind(dir, 0) != 0)
            handToNobody(m_documents);
        argv.insert(argv.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    }
    if (!m_process.start(argv, dir + "/apache.log"))
        return fail("apache2 could not be started");
    // The wait ends early if Apache exits, for example over a bad directive. Messages from before
    // the error log is opened land in apache.log, so both logs go into the reason.
    if (!m_process.waitForPort(m_port, 60) || (m_options.https && !m_process.waitForPort(m_httpsPort, 60)))
        return fail("apache2 did not come up: " + readFile(dir + "/apache.log") + errorLog());
    return true;
}

bool ApacheDAVServer::start()
{
    if (::access("/usr/sbin/apache2", X_OK) != 0)
        return fail("apache2 is not installed");
    const std::string dir = m_dir.path();
    std::filesystem::create_directories(dir + "/run");
    if (m_options.entries > 0) {
        std::filesystem::create_directories(m_documents + "/many");
        char name[64];
        for (int i = 1; i <= m_options.entries; ++i) {
            // Numbers run from 1 and are padded to five digits, so names sort in number order up
            // to 99999: "entry-00001.txt", "entry-00002.txt".
            std::snprintf(name, sizeof name, "/many/entry-%05d.txt", i);
            writeFile(m_documents + name, "entry " + std::to_string(i) + "\n");
        }
    }
    if (m_options.https && !makeCertificate())
        return fail("openssl could not make a certificate: " + readFile(dir + "/openssl.log"));
    // A port found free can be taken by another process before Apache binds it, so a failed launch
    // is repeated with new ports and a rewritten configuration. After the fifth failure, m_reason
    // holds the last launch's message.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        m_httpsPort = m_options.https ? freeLoopbackPort() : 0;
        // Each probe closes its socket before returning, so the second can be given the same port
        // as the first; this uses up one attempt.
        if (m_options.https && m_httpsPort == m_port)
            continue;
        if (!writeConfiguration())
            return false;
        if (launch())
            return true;
        m_process.stop();
    }
    return false;
}

// Apache reads the certificate at startup, hence the full restart. launch() also hands the new
// files to nobody when running as root.
bool ApacheDAVServer::renewCertificate()
{
    m_process.stop();
    return makeCertificate() && launch();
}

std::vector<ApacheAccessLogEntry> ApacheDAVServer::accessLog() const
{
    std::vector<ApacheAccessLogEntry> entries;
    std::istringstream lines(readFile(m_dir.file("run/access.log")));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept, so positions stay fixed: "a", tab, tab, "b" yields "a", "" and
        // "b". The text after the last tab is added below the loop.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        // Skips a line that is still being written and so lacks some of its nine fields.
        if (fields.size() < 9)
            continue;
        ApacheAccessLogEntry entry;
        entry.method = fields[0];
        entry.path = fields[1];
        entry.depth = fields[2];
        entry.userAgent = fields[3];
        entry.contentType = fields[4];
        entry.contentLength = fields[5];
        entry.status = std::atoi(fields[6].c_str());
        entry.localAddress = fields[7];
        entry.user = fields[8];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ApacheDAVServer::errorLog() const { return readFile(m_dir.file("run/error.log")); }

} // namespace testsupport
