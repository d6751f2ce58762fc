// mkdist: makes, lists, verifies and extracts distributions, and runs the
// raw -lh5- codec. Each command lives in its own file and gets the arguments
// after its name (argv[0] is the command name).
#pragma once

namespace mkdist {

int RunBuild(int argc, char** argv);
int RunList(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunExtract(int argc, char** argv);
int RunLh5(int argc, char** argv);
int RunInit(int argc, char** argv);

}  // namespace mkdist
