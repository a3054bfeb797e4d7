/*
 * Writes the text to a unique temporary file, runs xmllint on it and removes the file. Only exit
 * status 0 counts as accepted, so a missing xmllint also gives false.
 */
#pragma once
// Asks xmllint whether a text is well-formed XML (test helper).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

inline bool xmllintAccepts(const std::string& xml)
{
    char path[] = "/tmp/core-xmllint-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    {
        std::ofstream file(path, std::ios::binary);
        file << xml;
    }
    std::string command = std::string("xmllint --noout --nonet ") + path + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    std::remove(path);
    return status == 0;
}
