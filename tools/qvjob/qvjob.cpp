// qvjob: records the sample two-page job through the driver server and a
// render session and writes the printer's output file.
//
//   qvjob [--state DIR] OUTPUT
//
// DIR receives the printer's driver data file (a private temporary folder
// when not given). Prints the output file's path on success.

#include "SampleJob.h"

#include <cstring>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    drvjob::SampleJobOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            options.stateDirectory = argv[++i];
        } else if (argv[i][0] != '-' && options.outputPath.empty()) {
            options.outputPath = argv[i];
        } else {
            std::cerr << "usage: qvjob [--state DIR] OUTPUT\n";
            return 2;
        }
    }
    if (options.outputPath.empty()) {
        std::cerr << "usage: qvjob [--state DIR] OUTPUT\n";
        return 2;
    }
    std::error_code ec;
    options.outputPath = std::filesystem::absolute(options.outputPath, ec).string();
    if (const std::string error = drvjob::recordSampleJob(options); !error.empty()) {
        std::cerr << "qvjob: " << error << '\n';
        return 1;
    }
    std::cout << options.outputPath << '\n';
    return 0;
}
