// The conversion on each kind of file system add-on directories really
// live on, each one really mounted: loop images of ext4, xfs, btrfs and
// FAT, tmpfs, overlayfs, FAT and NTFS through FUSE, and a network share
// through sshfs served by a private sshd on the loopback address. On each,
// a first conversion, a replacement, a read-only KORVELLA.DAT and a full
// disk must end as on any other, with the expected bytes and nothing left
// beside them. Everything is mounted in this test's own mount namespace
// (each test runs as a process of its own), over sparse images in a
// directory of its own, and taken down again at the end.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fault/file_bytes.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"
#include "tests/support/private_mounts.h"

namespace {

using faulttool::DatState;
using faulttool::SampleAddon;

struct FileSystemCase {
  const char* name;
  const char* tools;  // programs the set-up needs
  // In bash, with $S the scratch directory and $M the mount point: make the
  // file system and mount it at $M.
  const char* mount;
  int fullDiskCode;  // how the full disk shows through this file system
  // The FUSE library renames a file removed while its release is still on
  // the way to .fuse_hidden* and keeps it: the lock files, created, closed
  // and soon removed, stay so (sshfs).
  bool hidesRemovedFiles;
};

constexpr const char* kSshfsMount = R"sh(
ssh-keygen -q -t ed25519 -N '' -f "$S/host" && ssh-keygen -q -t ed25519 -N '' -f "$S/user" &&
cp "$S/user.pub" "$S/auth" && mkdir "$S/remote" &&
mount -t tmpfs -o size=2m tmpfs "$S/remote" || exit 1
cat > "$S/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $S/host
AuthorizedKeysFile $S/auth
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile none
Subsystem sftp internal-sftp
EOF
# sshd wants its privilege separation directory: a /run of its own.
unshare -m --propagation private sh -c \
  'mount -t tmpfs tmpfs /run && mkdir /run/sshd && exec /usr/sbin/sshd -D -e -f "$0" -p "$1"' \
  "$S/sshd_config" "$PORT" 2>"$S/sshd.log" &
echo $! > "$S/sshd.pid"
# Waited for until it says it listens (or ends), giving up after a minute.
for i in $(seq 3000); do
  grep -q 'Server listening' "$S/sshd.log" && break
  kill -0 "$(cat "$S/sshd.pid")" 2>/dev/null || break
  sleep 0.02
done
sshfs -o IdentityFile="$S/user",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null \
  -o BatchMode=yes,port="$PORT",dir_cache=no root@127.0.0.1:"$S/remote" "$M" ||
  { cat "$S/sshd.log" >&2; exit 1; }
)sh";

const FileSystemCase kFileSystems[] = {
    {"ext4", "mkfs.ext4",
     R"(truncate -s 8M "$S/img" && mkfs.ext4 -q -F "$S/img" && mount -o loop "$S/img" "$M")",
     101, false},
    {"xfs", "mkfs.xfs",
     R"(truncate -s 300M "$S/img" && mkfs.xfs -q -f "$S/img" && mount -o loop "$S/img" "$M")",
     101, false},
    {"btrfs", "mkfs.btrfs",
     R"(truncate -s 128M "$S/img" && mkfs.btrfs -q -f "$S/img" && mount -o loop "$S/img" "$M")",
     101, false},
    {"tmpfs", "", R"(mount -t tmpfs -o size=2m tmpfs "$M")", 101, false},
    {"overlayfs", "",
     R"(mkdir "$S/lower" "$S/upper" && mount -t tmpfs -o size=2m tmpfs "$S/upper" &&
        mkdir "$S/upper/u" "$S/upper/w" &&
        mount -t overlay overlay \
          -o lowerdir="$S/lower",upperdir="$S/upper/u",workdir="$S/upper/w" "$M")",
     101, false},
    {"vfat", "mkfs.vfat",
     R"(truncate -s 8M "$S/img" && mkfs.vfat "$S/img" >/dev/null && mount -o loop "$S/img" "$M")",
     101, false},
    // fusefat shows every file as 0700 and refuses a write to a full disk
    // with EPERM.
    {"fat_through_fuse", "mkfs.vfat fusefat",
     R"(truncate -s 2M "$S/img" && mkfs.vfat "$S/img" >/dev/null &&
        fusefat -o rw+,nonempty "$S/img" "$M" >/dev/null)",
     5, false},
    {"ntfs_through_fuse", "mkntfs ntfs-3g",
     R"(truncate -s 8M "$S/img" && mkntfs -F -Q -q "$S/img" && ntfs-3g "$S/img" "$M")",
     101, false},
    {"ntfs_through_fuse_with_permissions", "mkntfs ntfs-3g",
     R"(truncate -s 8M "$S/img" && mkntfs -F -Q -q "$S/img" &&
        ntfs-3g -o permissions "$S/img" "$M")",
     101, false},
    // SFTP has no status for a full disk: the failed write comes back as EIO.
    {"sshfs", "sshfs ssh-keygen /usr/sbin/sshd", kSshfsMount, 160, true},
};

// Takes down what the mount set up, newest first.
constexpr const char* kUnmount = R"sh(
umount "$M/korvconv" 2>/dev/null
umount "$M" 2>/dev/null || umount -l "$M"
[ -f "$S/sshd.pid" ] && kill "$(cat "$S/sshd.pid")"
for d in "$S/remote" "$S/upper"; do mountpoint -q "$d" && umount "$d"; done
true
)sh";

// Every block, then the room small files find in the metadata (btrfs and
// NTFS keep them there).
constexpr const char* kFill = R"sh(
mountpoint -q "$M" && mkdir "$M/filler" || exit 1
free=$(( $(stat -f -c '%a * %S' "$M") ))
fallocate -l $(( free / 10 * 9 )) "$M/filler/blocks" 2>/dev/null
head -c $(( free + 65536 )) /dev/zero >> "$M/filler/blocks" 2>/dev/null
i=0
fill() { while [ $i -lt 600 ] && printf "%0${1}d" 0 > "$M/filler/f$i" 2>/dev/null; do i=$((i+1)); done; }
fill 4096; fill 512; fill 64
echo "$i small files" >&2
)sh";

bool HasTool(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0;
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    if (::access((dir + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string MissingTool(const char* tools) {
  std::istringstream words(tools);
  std::string tool;
  while (words >> tool) {
    if (!HasTool(tool)) return tool;
  }
  return "";
}

// A port on the loopback address nobody listens on at the moment.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// This process's own mounts, private, so nothing mounted here is seen
// outside and everything goes with the process.
bool OwnMountNamespace(std::string& why) {
  if (::geteuid() != 0) {
    why = "needs root to mount file systems";
    return false;
  }
  if (!testsupport::EnterPrivateMounts(why)) {
    why = "no private mount namespace: " + why;
    return false;
  }
  return true;
}

testsupport::RunResult Bash(const char* script, const std::string& scratch,
                            const std::string& mountPoint, const std::vector<std::string>& env = {}) {
  testsupport::Command command{"/bin/bash", {"-c", script, "bash"}, {}, {}, env};
  command.env.push_back("S=" + scratch);
  command.env.push_back("M=" + mountPoint);
  // The file systems' tools are this machine's own: not the character set
  // converters a cross build's emulated test programs are given (mkfs.vfat
  // could not open code page 850 through them).
  command.env.push_back("GCONV_PATH");
  command.env.push_back("LD_LIBRARY_PATH");
  return testsupport::Run(command);
}

// The mounted file system with the program bound in from the scratch
// directory (it works on the directory its own path names).
class Mounted {
 public:
  Mounted(const FileSystemCase& fs, const std::string& scratch, const std::string& mountPoint)
      : scratch_(scratch), mountPoint_(mountPoint) {
    const testsupport::RunResult made =
        Bash(fs.mount, scratch, mountPoint, {"PORT=" + std::to_string(FreePort())});
    mounted_ = made.exitCode == 0;
    if (!mounted_) {
      why_ = made.err;
      return;
    }
    // Never a step further on the file system the mount point lies on.
    const testsupport::RunResult bound = Bash(
        R"(mountpoint -q "$M" && stat -f -c %T "$M" >&2 &&
           touch "$M/korvconv" && mount --bind "$S/korvconv" "$M/korvconv")",
        scratch, mountPoint);
    type_ = bound.err;
    bound_ = bound.exitCode == 0;
    if (!bound_) why_ = bound.err;
  }
  ~Mounted() { Bash(kUnmount, scratch_, mountPoint_); }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;

  bool ready() const { return mounted_ && bound_; }
  const std::string& why() const { return why_; }
  const std::string& type() const { return type_; }

 private:
  std::string scratch_;
  std::string mountPoint_;
  bool mounted_ = false;
  bool bound_ = false;
  std::string why_;
  std::string type_;  // as the system names the mounted file system
};

enum class Dax { Gone, Left, Either };

struct Expected {
  int exitCode;
  DatState dat;
  // A run that ends with a run-time error leaves the lock it held; on a full
  // disk the lock itself may not find room.
  Dax dax;
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the program on the laid-out sample; the problems found, each with
// the scenario's name.
// The entries the FUSE library made of removed files.
std::vector<std::string> HiddenByFuse(const SampleAddon& addon) {
  std::vector<std::string> hidden;
  for (const std::string& name : addon.Entries()) {
    if (name.rfind(".fuse_hidden", 0) == 0) hidden.push_back(name);
  }
  return hidden;
}

std::vector<std::string> RunScenario(const char* scenario, const FileSystemCase& fs,
                                     const SampleAddon& addon, bool earlierDat,
                                     const Expected& expected,
                                     std::vector<std::string> planted = {}) {
  const auto start = std::chrono::steady_clock::now();
  const testsupport::RunResult run = testsupport::Run(
      testsupport::Command{addon.Program(), {}, {}, faulttool::kTypedAnswers, {}});
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("%s, %s: exit %d after %lld ms\n", fs.name, scenario, run.exitCode,
              static_cast<long long>(took.count()));
  std::vector<std::string> problems;
  if (fs.hidesRemovedFiles) {
    const std::vector<std::string> hidden = HiddenByFuse(addon);
    std::printf("%s, %s: %zu .fuse_hidden files left by the FUSE library\n", fs.name, scenario,
                hidden.size());
    planted.insert(planted.end(), hidden.begin(), hidden.end());
  }
  if (run.exitCode != expected.exitCode) {
    problems.push_back("exit " + std::to_string(run.exitCode) + ", expected " +
                       std::to_string(expected.exitCode));
  }
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, earlierDat, planted);
  problems.insert(problems.end(), dir.problems.begin(), dir.problems.end());
  if (dir.dat != expected.dat) {
    problems.push_back(std::string("KORVELLA.DAT is ") + DatStateName(dir.dat));
  }
  if (dir.cfxLeft) problems.push_back("KORVELLA.CFX left");
  if (expected.dax != Dax::Either && dir.daxLeft != (expected.dax == Dax::Left)) {
    problems.push_back(dir.daxLeft ? "KORVELLA.DAX left" : "KORVELLA.DAX gone");
  }
  for (std::string& p : problems) p = std::string(scenario) + ": " + p;
  if (!problems.empty()) problems.push_back(faulttool::Describe(run));
  return problems;
}

class FileSystem : public testing::TestWithParam<FileSystemCase> {};

TEST_P(FileSystem, ConvertsReplacesAndFailsAsOnAnyOther) {
  const FileSystemCase& fs = GetParam();
  if (const std::string tool = MissingTool(fs.tools); !tool.empty()) {
    GTEST_SKIP() << fs.name << ": " << tool << " is not installed";
  }
  std::string why;
  if (!OwnMountNamespace(why)) GTEST_SKIP() << fs.name << ": " << why;
  const testsupport::AddonDir scratch;
  faulttool::CopyFile(KORVCONV_BIN, scratch.File("korvconv"), 0755);
  const SampleAddon addon(KORVCONV_BIN);
  const Mounted mounted(fs, scratch.path(), addon.path());
  if (!mounted.ready()) GTEST_SKIP() << fs.name << " cannot be mounted here: " << mounted.why();
  std::printf("%s: mounted as %s", fs.name, mounted.type().c_str());
  const std::string dat = addon.File("KORVELLA.DAT");
  std::vector<std::string> problems;
  const auto add = [&problems](const std::vector<std::string>& more) {
    problems.insert(problems.end(), more.begin(), more.end());
  };

  addon.Lay(false);
  add(RunScenario("first conversion", fs, addon, false, {0, DatState::New, Dax::Gone}));

  addon.Lay(true);
  const mode_t earlierMode = ModeOf(dat);
  const ino_t earlierInode = InodeOf(dat);
  add(RunScenario("replacement", fs, addon, true, {0, DatState::New, Dax::Gone}));
  if (ModeOf(dat) != earlierMode) problems.push_back("replacement: the mode was not kept");
  const bool renamed = InodeOf(dat) != earlierInode;
  std::printf("%s: the earlier KORVELLA.DAT (mode %o) was %s\n", fs.name, earlierMode,
              renamed ? "replaced by rename" : "written in place");
  if (!renamed) problems.push_back("replacement: written in place, not replaced");

  addon.Lay(true);
  ::chmod(dat.c_str(), 0444);
  if ((ModeOf(dat) & 0222) != 0) {
    std::printf("%s: read-only KORVELLA.DAT skipped: a file cannot be made read-only here "
                "(mode %o)\n", fs.name, ModeOf(dat));
  } else {
    add(RunScenario("read-only KORVELLA.DAT", fs, addon, true,
                    {5, DatState::Earlier, Dax::Left}));
  }

  addon.Lay(true);
  const testsupport::RunResult filled = Bash(kFill, scratch.path(), addon.path());
  std::printf("%s: filled up with %s", fs.name, filled.err.c_str());
  add(RunScenario("full disk", fs, addon, true, {fs.fullDiskCode, DatState::Earlier, Dax::Either},
                  {"filler"}));

  EXPECT_EQ(problems, std::vector<std::string>{}) << fs.name;
}

INSTANTIATE_TEST_SUITE_P(Mounted, FileSystem, testing::ValuesIn(kFileSystems),
                         [](const testing::TestParamInfo<FileSystemCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
