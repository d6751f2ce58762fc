// `mkdist lh5 encode`: gets the arguments after "lh5" (argv[0] is "encode").
// Returns the process exit code.
#pragma once

namespace mkdist {

int EncodeCommand(int argc, char** argv);

}  // namespace mkdist
