// The test bed helpers of tests/common/testbed.h over POSIX, for the native build: scratch
// folders under the test program's own folder (so parallel builds never meet), files, and
// starting a program and waiting for its exit code.

#include "testbed.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Follows the /proc/self/exe link, so the result does not depend on the current folder. The
// trailing slash lets callers append a name directly.
std::string TestProgramDir()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return self.parent_path().string() + "/";
}

ScratchDir::ScratchDir()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the folder is plainly called "scratch".
    std::string name = info != nullptr
        ? std::string(info->test_suite_name()) + "." + info->name()
        : std::string("scratch");
    // Names of parameterized tests contain slashes, which would otherwise turn into nested
    // folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    path_ = TestProgramDir() + "scratch/" + name + "/";
    // An earlier run that was killed may have left files here; the test must start with an empty
    // folder.
    RemoveTree(path_);
    CreateDirectoryTree(path_);
}

ScratchDir::~ScratchDir()
{
    RemoveTree(path_);
}

void RemoveTree(const std::string& dir)
{
    std::error_code error;
    fs::remove_all(dir, error);
}

bool CreateDirectoryTree(const std::string& dir)
{
    std::error_code error;
    fs::create_directories(dir, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    return fs::is_directory(dir, error);
}

bool CopyFixture(const char* fixtureName, const std::string& destination)
{
    std::error_code error;
    return fs::copy_file(TestProgramDir() + fixtureName, destination,
                         fs::copy_options::overwrite_existing, error);
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return file.good();
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Splits the arguments at white space without any quoting, so a single argument cannot contain a
// space. Returns the exit code, or ~0u when the program could not be started, ran out of time or
// was ended by a signal.
DWORD RunProgram(const std::string& program, const std::string& arguments, DWORD timeoutMs)
{
    std::vector<std::string> words = {program};
    std::istringstream split(arguments);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change between here and execv.
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    // The program's own folder becomes its current folder. Without a slash, npos + 1 is 0, dir is
    // empty, chdir fails and the child exits with 127.
    std::string dir = program.substr(0, program.rfind('/') + 1);

    pid_t child = fork();
    if (child < 0)
        return ~0u;
    if (child == 0) {
        if (chdir(dir.c_str()) == 0)
            execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers that the child inherited from the test
        // program.
        _exit(127);
    }
    int status = 0;
    // Polls every 10 ms and counts only the sleeps. With a limit of 25 the checks fall at 0, 10,
    // 20 and 30, and the last one kills the child.
    for (DWORD waited = 0;; waited += 10) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return ~0u;
        if (waited >= timeoutMs) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(child, &status, 0);
            return ~0u;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? (DWORD)WEXITSTATUS(status) : ~0u;
}
