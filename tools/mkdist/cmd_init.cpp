/*
 * Writes a commented starter TOML product file for a folder tree. RunInit parses the options and
 * walks DIR with default walk rules. It keeps the .exe files at the top of the walk and takes the
 * product name from DIR's last path component. Starter then assembles the text: every value goes
 * through Quoted, and SourceFor gives the folder's path as seen from the output file's folder. The
 * file is created exclusively, so an existing file is never replaced, and a failed write removes
 * what was created.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "name_rules.h"
#include "source_walk.h"
#include "tool_common.h"

namespace mkdist {

namespace {

const char kInitHelp[] =
    "usage: mkdist init [-o FILE] DIR\n"
    "\n"
    "Writes a commented starter product file for the folder tree DIR: the product named\n"
    "after DIR, installed below Program Files, a welcome page, the folder page, the\n"
    "extraction, a program group with a shortcut to each program (*.exe) at the top of DIR,\n"
    "and the end. Edit it, then: mkdist build -o setup.exe --product-file FILE.\n"
    "docs/product-file.md lists every key.\n"
    "\n"
    "  -o, --output FILE  the file to write (default: product.toml); never replaced\n"
    "  -h, --help         this text\n"
    "  --version          the tool's version\n"
    "\n";

// A TOML basic string holding text.
std::string Quoted(const std::string& text) {
  // Only a quote or backslash gets a backslash put before it; the character itself is then added
  // by the else branch, because neither is below 0x20.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// DIR as the product file names it: relative to the file's folder when the
// two share a start, else absolute.
std::string SourceFor(const std::string& dir, const std::string& output) {
  // Both paths are resolved with realpath so that links and ".." do not defeat the prefix
  // comparison below; a failure ends the command through FailFile.
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) FailFile(dir, "cannot be read: " + ErrnoText());
  std::string absolute = real;
  free(real);
  const size_t slash = output.rfind('/');
  // The folder holding the output: "." when the path has no slash, and "/" for a path such as
  // "/x.toml", where substr(0, 0) would give an empty string.
  const std::string outDir = slash == std::string::npos ? "." : output.substr(0, slash ? slash : 1);
  char* realOut = realpath(outDir.c_str(), nullptr);
  if (!realOut) FailFile(outDir, "cannot be read: " + ErrnoText());
  std::string base = realOut;
  free(realOut);
  // The same folder gives ".". With the output in the root, only the leading slash is dropped. The
  // prefix test includes the trailing "/", so with base /home/a, DIR /home/a/app gives "app" while
  // /home/ab stays absolute.
  if (base == absolute) return ".";
  if (base == "/") return absolute.substr(1);
  if (absolute.rfind(base + "/", 0) == 0) return absolute.substr(base.size() + 1);
  return absolute;
}

std::string Starter(const std::string& name, const std::string& source, const std::vector<std::string>& programs) {
  std::string t;
  t += "# The product file for " + name + " (mkdist init). Every key, with its default:\n"
       "# docs/product-file.md. Build with:\n"
       "#   mkdist build -o setup.exe --product-file THIS-FILE\n"
       "# Texts may use {product}, {version}, {platform}, {board} and {folder0} ... {folder15}.\n\n";
  t += "[product]\n";
  t += "name = " + Quoted(name) + "\n";
  t += "version = \"1.0\"\n";
  t += "platform = \"for Windows (32-Bit)\"\n";
  t += "caption = " + Quoted(name + " Setup") + "   # every window's title\n";
  t += "# vendor = \"\"\n# publisher = \"\"   # Apps & features' Publisher\n";
  t += "# product_id = " + Quoted(name) +
       "   # the Uninstall key's name: keep it from one version to the next\n";
  t += "# display_name = " + Quoted(name + " 1.0") + "   # Apps & features' name\n\n";
  t += "[texts]\n";
  t += "welcome = \"\\n\\nWelcome!\\n\\nThis installs {product} {version} {platform}.\"\n";
  t += "# closing_notice = \"Thank you for installing {product}.\"   # none without it\n\n";
  t += "# A licence page: name a UTF-8 text file and add a step of kind \"licence\" after the welcome.\n"
       "# [licence]\n# file = \"licence.txt\"\n\n";
  t += "[[folder]]\n";
  t += "number = 0\n";
  t += "source = " + Quoted(source) + "   # the files installed into folder 0\n";
  t += "root = \"program-files\"\n";
  t += "path = " + Quoted(name) + "\n\n";
  t += "# The pages and steps, in order; Next leads to the following one unless next = \"name\".\n";
  t += "[[step]]\nkind = \"welcome\"\n\n";
  t += "[[step]]\nkind = \"admin-notice\"   # shown only without administrator rights\nback = \"welcome\"\n\n";
  t += "[[step]]\nkind = \"folder\"\nfolder = 0\n"
       "# The page names what is installed: label, two blanks, detail; by default\n"
       "# the product's name and version.\n"
       "# label = " + Quoted(name) + "\n# detail = \"1.0\"\n"
       "back = \"welcome\"\n\n";
  t += "[[step]]\nkind = \"existing-folder\"   # a warning when the folder exists already\nfolder = 0\n"
       "back = \"folder\"\nskip = \"unless-folder-exists\"\n\n";
  t += "[[step]]\nkind = \"install-files\"\n\n";
  t += "[[step]]\nkind = \"program-group\"\n\n";
  t += "[[step]]\nkind = \"install-done\"\n\n";
  t += "[group]\n";
  t += "name = " + Quoted(name) + "\n";
  t += "scope = \"all-users\"   # or \"current-user\"\n";
  t += "open_at_end = false\n\n";
  // With no program found, the shortcut section is only shown as a commented example.
  if (programs.empty()) {
    t += "# No program at the top of the folder; a shortcut looks like this:\n"
         "# [[shortcut]]\n# title = \"Read me\"\n# kind = \"document\"\n# target = 'readme.txt'\n";
  }
  for (const std::string& program : programs) {
    // RunInit passes only names longer than four characters ending in ".exe" or ".EXE", so cutting
    // four characters leaves a non-empty title, for example "tool.exe" gives "tool".
    const std::string title = program.substr(0, program.size() - 4);
    t += "[[shortcut]]\n";
    t += "title = " + Quoted(title) + "\n";
    // The Windows separator is a backslash, which Quoted doubles in the TOML text.
    t += "target = " + Quoted("{folder0}\\" + program) + "\n";
    t += "working_folder = \"{folder0}\"\n\n";
  }
  return t;
}

}  // namespace

int RunInit(int argc, char** argv) {
  return RunGuarded("init", [&] {
    bool help = false, version = false;
    std::string output = "product.toml";
    const std::vector<std::string> operands =
        ParseArgs(argc, argv, {{"output", 'o', true}, {"help", 'h', false}, {"version", 0, false}},
                  [&](size_t option, const char* value) {
                    // The option indices follow the order of the table passed to ParseArgs.
                    if (option == 0) output = value;
                    if (option == 1) help = true;
                    if (option == 2) version = true;
                  });
    if (AnswerHelpOrVersion(help, version, kInitHelp)) return kExitOk;
    if (operands.size() != 1) Misuse("expected one folder");
    std::string dir = operands[0];
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    WalkResult walked;
    WalkSource(dir, 0, WalkRules{}, &walked);
    // Only the first walk fault is reported; it ends the command before any file is created.
    if (!walked.faults.empty()) Fail(walked.faults[0]);
    std::vector<std::string> programs;
    for (const WalkedFile& file : walked.files) {
      const std::string& name = file.name;
      // A name without a backslash lies at the top of DIR. Only the exact endings ".exe" and
      // ".EXE" count, so "Tool.Exe" gets no shortcut.
      if (name.find('\\') == std::string::npos && name.size() > 4 &&
          (name.compare(name.size() - 4, 4, ".exe") == 0 || name.compare(name.size() - 4, 4, ".EXE") == 0)) {
        programs.push_back(name);
      }
    }
    const size_t slash = dir.rfind('/');
    std::string name = slash == std::string::npos ? dir : dir.substr(slash + 1);
    // DIR "/" leaves an empty last component (the slash is at 0), and "." or ".." name no product,
    // so these fall back to "Product".
    if (name.empty() || name == "." || name == "..") name = "Product";
    // The text, including SourceFor's checks, is complete before the output is created, so those
    // failures leave no file behind.
    const std::string text = Starter(name, SourceFor(dir, output), programs);
    // O_EXCL makes creation fail with EEXIST when the file exists, which gives the "never
    // replaced" message.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) FailFile(output, errno == EEXIST ? std::string("exists already (init never replaces a file)")
                                                 : "cannot create: " + ErrnoText());
    // One write must take the whole text; a short write counts as a failure.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written) {
      // The partial file this call created is removed before failing.
      unlink(output.c_str());
      FailFile(output, "cannot write: " + ErrnoText());
    }
    std::printf("%s: a starter product file for %s (%zu file(s), %zu program(s))\n", Printable(output).c_str(),
                Printable(dir).c_str(), walked.files.size(), programs.size());
    return kExitOk;
  });
}

}  // namespace mkdist
