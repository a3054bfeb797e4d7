/*
 * Starts nginx and lighttpd as child processes, each with a configuration written into its own
 * temporary folder. Both start() methods check that the programs exist, lay out the files to
 * serve, then try up to five times to bring the server up on newly chosen loopback ports. A server
 * counts as up once its ports accept connections; otherwise start() returns false and m_reason
 * says why, with the log where one helps. The URL helpers use the ports of the latest attempt, so
 * they mean something only after start() has returned true.
 */
#include "tests/support/WebServers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>

namespace testsupport {

namespace {

// Looks in a fixed list of folders rather than in PATH, so a program installed elsewhere counts as
// missing. The sbin folders are listed because an ordinary user's PATH often lacks them.
bool hasProgram(const std::string& name)
{
    for (const char* dir : { "/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/bin", "/usr/local/sbin" })
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating null. The 02 in the format keeps leading zeros: the byte
    // 10 becomes "0a", so an MD5 digest of 16 bytes gives 32 characters.
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

} // namespace

NginxServer::NginxServer() = default;
// Stops nginx in the destructor body, while m_dir with its configuration and logs still exists.
NginxServer::~NginxServer() { m_process.stop(); }

bool NginxServer::start()
{
    std::string nginx = hasProgram("nginx") ? "nginx" : "";
    if (nginx.empty() || !hasProgram("openssl")) {
        m_reason = "nginx or openssl is not installed";
        return false;
    }
    const std::string dir = m_dir.path();
    // Creates the files() folder as well, being its parent, so the writes below have somewhere to
    // go.
    std::filesystem::create_directories(files() + "/upload");
    // nginx creates the last folder of each temp path itself, but not this parent.
    std::filesystem::create_directories(dir + "/tmp");
    writeFile(files() + "/hello.txt", "Hello, world!\n");
    std::string text;
    // Comes to 80,890 bytes, far above the gzip_min_length of 100 set below, so it is sent
    // compressed to clients that accept gzip. hello.txt, at 14 bytes, stays uncompressed.
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    writeFile(files() + "/big.txt", text);
    // The {PLAIN} prefix tells nginx that the password is stored unhashed.
    writeFile(dir + "/htpasswd", "user:{PLAIN}secret\n");

    // -nodes leaves the key without a passphrase, which nginx would otherwise need at startup. The
    // subjectAltName entry is needed because clients match an IP address against that field and
    // not against the common name.
    int status = runCommand({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem" },
        dir + "/openssl.log");
    if (status != 0) {
        m_reason = "openssl could not make a certificate: " + readFile(dir + "/openssl.log");
        return false;
    }

    for (int attempt = 0; attempt < 5; ++attempt) {
        // The ports are only chosen here and bound later by nginx, so another process can take one
        // in between. Each attempt therefore picks a new pair and rewrites the configuration.
        m_port = freeLoopbackPort();
        m_httpsPort = freeLoopbackPort();
        std::string p = std::to_string(m_port);
        // "daemon off" keeps nginx as the direct child, so that stopping m_process stops the
        // server. /echo goes through a second location because nginx fills $request_body only
        // where the body is read for proxying: it is put in a header, sent to /echo-back on the
        // same port and returned from there. A POST of "hi" answers "POST hi", method first. The
        // body buffer is as large as the body limit, since $request_body stays empty once a body
        // is spilled to a file.
        std::string conf = "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                           "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log warn;\n"
                           "events { worker_connections 256; }\n"
                           "http {\n"
                           "  access_log off;\n"
                           "  client_body_temp_path " + dir + "/tmp/body;\n"
                           "  proxy_temp_path " + dir + "/tmp/proxy;\n"
                           "  fastcgi_temp_path " + dir + "/tmp/fastcgi;\n"
                           "  uwsgi_temp_path " + dir + "/tmp/uwsgi;\n"
                           "  scgi_temp_path " + dir + "/tmp/scgi;\n"
                           "  default_type application/octet-stream;\n"
                           "  types { text/plain txt; text/html html; }\n"
                           "  keepalive_requests 100000;\n"
                           "  gzip on; gzip_types text/plain; gzip_min_length 100;\n"
                           "  server {\n"
                           "    listen 127.0.0.1:" + p + ";\n"
                           "    listen 127.0.0.1:" + std::to_string(m_httpsPort) + " ssl;\n"
                           "    ssl_certificate " + dir + "/cert.pem;\n"
                           "    ssl_certificate_key " + dir + "/key.pem;\n"
                           "    root " + files() + ";\n"
                           "    location /files/ { alias " + files() + "/; }\n"
                           "    location = /redirect { return 302 /files/hello.txt; }\n"
                           "    location = /redirect-loop { return 302 /redirect-loop; }\n"
                           "    location = /status/404 { return 404 \"missing\\n\"; }\n"
                           "    location = /status/500 { return 500 \"broken\\n\"; }\n"
                           "    location = /echo {\n"
                           "      client_body_buffer_size 64k; client_max_body_size 64k;\n"
                           "      proxy_set_header X-Echo-Body $request_body;\n"
                           "      proxy_set_header X-Echo-Method $request_method;\n"
                           "      proxy_pass http://127.0.0.1:" + p + "/echo-back;\n"
                           "    }\n"
                           "    location = /echo-back { allow 127.0.0.1; deny all; default_type text/plain;\n"
                           "      return 200 \"$http_x_echo_method $http_x_echo_body\"; }\n"
                           "    location /upload/ { alias " + files() + "/upload/; dav_methods PUT DELETE; create_full_put_path on;\n"
                           "      client_max_body_size 2g; }\n"
                           "    location = /cookies/set { default_type text/plain;\n"
                           "      add_header Set-Cookie \"$arg_name=$arg_value; Path=/; Max-Age=3600\"; return 200 \"set\\n\"; }\n"
                           "    location = /cookies/echo { default_type text/plain; return 200 \"$http_cookie\"; }\n"
                           "    location /basic/ { alias " + files() + "/; auth_basic \"steward\"; auth_basic_user_file " + dir + "/htpasswd; }\n"
                           + m_extraLocations +
                           "  }\n"
                           "}\n";
        writeFile(dir + "/nginx.conf", conf);
        // A failure to launch ends start() at once, as other ports would not help; only a server
        // that does not open its ports is tried again.
        if (!m_process.start({ nginx, "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log" }, dir + "/stdout.log")) {
            m_reason = "nginx could not be started";
            return false;
        }
        if (m_process.waitForPort(m_port, 60) && m_process.waitForPort(m_httpsPort, 60))
            return true;
        // The same process object is started again in the next round, so the old server has to be
        // gone first.
        m_process.stop();
    }
    // The configuration names the same error.log in every attempt, and it is read only after the
    // last.
    m_reason = "nginx did not come up: " + readFile(dir + "/error.log");
    return false;
}

std::string NginxServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::httpsURL(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

bool LighttpdServer::start()
{
    if (!hasProgram("lighttpd")) {
        m_reason = "lighttpd is not installed";
        return false;
    }
    const std::string dir = m_dir.path();
    std::filesystem::create_directories(dir + "/www/digest");
    writeFile(dir + "/www/digest/hello.txt", "Hello, digest!\n");
    // An htdigest line is user:realm:hash, with the hash taken over "user:realm:password". The
    // realm is part of the hash, so "steward" must be the same here, in the hashed text and in
    // auth.require below, or every login fails.
    writeFile(dir + "/htdigest", "user:steward:" + md5Hex("user:steward:secret") + "\n");
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        std::string conf = "server.modules = ( \"mod_auth\", \"mod_authn_file\" )\n"
                           "server.document-root = \"" + dir + "/www\"\n"
                           "server.bind = \"127.0.0.1\"\n"
                           "server.port = " + std::to_string(m_port) + "\n"
                           "server.errorlog = \"" + dir + "/error.log\"\n"
                           "server.pid-file = \"" + dir + "/lighttpd.pid\"\n"
                           "mimetype.assign = ( \".txt\" => \"text/plain\" )\n"
                           "auth.backend = \"htdigest\"\n"
                           "auth.backend.htdigest.userfile = \"" + dir + "/htdigest\"\n"
                           "auth.require = ( \"/digest/\" => ( \"method\" => \"digest\", \"realm\" => \"steward\", \"require\" => \"valid-user\" ) )\n";
        writeFile(dir + "/lighttpd.conf", conf);
        // -D keeps lighttpd in the foreground, so m_process controls the server itself.
        if (!m_process.start({ "lighttpd", "-D", "-f", dir + "/lighttpd.conf" }, dir + "/stdout.log")) {
            m_reason = "lighttpd could not be started";
            return false;
        }
        if (m_process.waitForPort(m_port, 60))
            return true;
        m_process.stop();
    }
    // Both logs are included because a configuration error can be reported before error.log is
    // opened.
    m_reason = "lighttpd did not come up: " + readFile(dir + "/error.log") + readFile(dir + "/stdout.log");
    return false;
}

std::string LighttpdServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace testsupport
