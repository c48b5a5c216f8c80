#pragma once

// Another process for the tests of what one process does to another: this same test program,
// started with a helper's name as its first argument (see main.cpp), its standard input and
// output joined to the test through pipes. The helper answers with lines on its output and ends
// when its input closes.

#include <string>
#include <vector>

namespace pelmira::testing {

class OtherProcess {
public:
    // Starts this program with `arguments` (UTF-8), the first being the helper's name.
    explicit OtherProcess(const std::vector<std::string>& arguments);
    ~OtherProcess(); // closes its input and waits for it to end
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // The next line of its output, without the line end; empty once the output has ended.
    std::string readLine();

    // Closes its input, waits for it to end and returns its exit status.
    unsigned long finish();

private:
    void* process_ = nullptr;
    void* input_ = nullptr;  // our end of its standard input
    void* output_ = nullptr; // our end of its standard output
    std::string pending_;
};

// Runs the helper to its end and returns its whole output.
std::string outputOf(const std::vector<std::string>& arguments);

// The helpers, run by main() when the program is started with a helper's name.
bool isHelper(const std::string& name);
int runHelper(const std::vector<std::string>& arguments);

} // namespace pelmira::testing
