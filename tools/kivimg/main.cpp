// kivimg: command-line front end of KivImageTransform.
#include <string>
#include <vector>

#include "Command.h"

int main(int argc, char** argv) {
    return kivimg::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
