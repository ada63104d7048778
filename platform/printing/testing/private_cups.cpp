/*
 * Runs a CUPS server of its own for tests, with its configuration, spool, logs and socket in one
 * temporary folder. start() writes the configuration, points this process and its child tools at
 * the socket and waits until the server answers; queues can be added only after that. Each queue
 * prints to a file in the folder, which a test can read once wait_until_printed() reports success.
 * A failing step leaves its reason in error(), with the end of the server's logs where that helps.
 * stop() ends the server and removes the folder, output files included.
 */
#include "platform/printing/testing/private_cups.h"

#include <cstdlib>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cups/cups.h>

namespace kv::printing::testing {

namespace {

// A PostScript-class driver whose only filter step is CUPS's own PDF pass, so
// the device file receives a PDF with the job's pages.
std::string ppd_text(int dpi) {
  // The resolution enters the driver text as the default, as the single choice on offer and as the
  // device setting. For 203 these read 203dpi, 203dpi and [203 203], and the default has to name
  // an existing choice.
  const std::string res = std::to_string(dpi) + "dpi";
  return R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KVTEST.PPD"
*Manufacturer: "Korvell"
*Product: "(Korvell test printer)"
*ModelName: "Korvell test printer"
*ShortNickName: "Korvell test printer"
*NickName: "Korvell test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A3/A3: "0 0 842 1191"
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "0 0 420 595"
*DefaultPaperDimension: A4
*PaperDimension A3/A3: "842 1191"
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*VariablePaperSize: True
*MaxMediaWidth: "14400"
*MaxMediaHeight: "14400"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]>>setpagedevice"
*ParamCustomPageSize Width: 1 points 36 14400
*ParamCustomPageSize Height: 2 points 36 14400
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: )PPD" + res + R"PPD(
*Resolution )PPD" + res + "/" + res + R"PPD(: "<</HWResolution[)PPD" + std::to_string(dpi) + " " +
         std::to_string(dpi) + R"PPD(]>>setpagedevice"
*CloseUI: *Resolution
*DefaultFont: Courier
)PPD";
}

bool write_file(const QString& path, const std::string& text) {
  QFile f(path);
  // Truncating matters for the driver file, which is written to the same path for each queue.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

bool socket_answers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  // Zeroing the structure supplies the byte that ends the path, since copy() below adds none.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as the field would leave no room for that ending byte, so it is refused too.
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  path.copy(addr.sun_path, path.size());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// The folder and socket strings outlive the server: after stop() they still hold the last paths,
// though the folder itself is gone.
struct PrivateCups::Impl {
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<QProcess> cupsd;
  std::string folder;
  std::string socket;
  std::string error;

  QString path(const char* name) const { return QDir(QString::fromStdString(folder)).filePath(name); }

  bool run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    // Error output is merged in, so the message stored on failure contains what the tool
    // complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The call blocks for up to 5 s to start and 15 s to finish. A tool that runs over is killed
    // when the process object is destroyed on return.
    if (!p.waitForStarted(5000) || !p.waitForFinished(15000)) {
      error = program.toStdString() + " did not run";
      return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      error = program.toStdString() + " failed: " + p.readAll().toStdString();
      return false;
    }
    return true;
  }
};

PrivateCups::PrivateCups() : d_(std::make_unique<Impl>()) {}
PrivateCups::~PrivateCups() { stop(); }

bool PrivateCups::start() {
  Impl& d = *d_;
  // A second start keeps the running server together with its queues and jobs.
  if (running()) return true;
  const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  if (cupsd.isEmpty()) {
    d.error = "cupsd is not installed (Debian package cups-daemon)";
    return false;
  }
  // A short base keeps the socket path within the unix socket limit.
  d.dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kvcups-XXXXXX"));
  if (!d.dir->isValid()) {
    d.error = "cannot create a temporary folder";
    return false;
  }
  d.folder = d.dir->path().toStdString();
  // Run as root, cupsd hands jobs to filters running as its unprivileged user,
  // which must reach the spool inside this folder.
  ::chmod(d.folder.c_str(), 0755);
  // The server's own folders have to exist before it starts. "out" takes the queues' device files,
  // and "tmp" also holds the driver file that add_queue() writes.
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "out"}) QDir(d.dir->path()).mkdir(sub);
  ::chmod(d.path("out").toLocal8Bit().constData(), 0777);
  ::chmod(d.path("tmp").toLocal8Bit().constData(), 01777);
  d.socket = d.path("cups.sock").toStdString();

  const std::string f = d.folder;
  // The server listens on the socket alone, without a network port. Its policy lets lpadmin and
  // cupsreject work without a password. Job history is kept and MaxJobs 0 sets no limit, which
  // jobs_given() relies on to count finished jobs.
  const std::string cupsd_conf = "Listen " + d.socket + R"(
LogLevel info
Browsing No
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";
  // All these paths lie under the temporary folder, so the machine's own print setup is not
  // touched. FileDevice must be on, because the queues use file: addresses and CUPS refuses those
  // by default.
  const std::string files_conf = "ServerRoot " + f + "\nRequestRoot " + f + "/spool\nCacheDir " + f +
                                 "/cache\nStateDir " + f + "/state\nTempDir " + f +
                                 "/tmp\nErrorLog " + f + "/log/error_log\nAccessLog " + f +
                                 "/log/access_log\nPageLog " + f + "/log/page_log\nPrintcap " + f +
                                 "/printcap\nServerKeychain " + f + "/ssl\nFileDevice Yes\n";
  if (!write_file(d.path("cupsd.conf"), cupsd_conf) || !write_file(d.path("cups-files.conf"), files_conf)) {
    d.error = "cannot write the server configuration";
    return false;
  }

  // The client library and the admin tools find the private server through this.
  ::setenv("CUPS_SERVER", d.socket.c_str(), 1);
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
  // LPDEST and PRINTER were cleared because they would take precedence over the default queue that
  // set_default() chooses. The environment changes last beyond stop().
  cupsSetServer(d.socket.c_str());

  d.cupsd = std::make_unique<QProcess>();
  d.cupsd->setProcessChannelMode(QProcess::MergedChannels);
  d.cupsd->setStandardOutputFile(d.path("log/stdout"));
  // With -f the server stays in the foreground, so this process object stands for the server
  // itself and can report its exit or end it. Without it the started process would fork and leave.
  d.cupsd->start(cupsd, {"-f", "-c", d.path("cupsd.conf"), "-s", d.path("cups-files.conf")});
  if (!d.cupsd->waitForStarted(5000)) {
    d.error = "cupsd did not start";
    d.cupsd.reset();
    return false;
  }
  QElapsedTimer t;
  t.start();
  // A started process is not yet a listening one, so the socket is tried every 20 ms until it
  // accepts a connection or 10 s have passed.
  while (!socket_answers(d.socket)) {
    // Waiting for 0 ms gives QProcess a chance to notice an exit, as no event loop runs here to do
    // that.
    if (d.cupsd->state() == QProcess::NotRunning || d.cupsd->waitForFinished(0)) {
      d.error = "cupsd exited at start:\n" + log_tail();
      d.cupsd.reset();
      return false;
    }
    if (t.elapsed() > 10000) {
      // The log has to be read before stop(), which deletes it along with the folder.
      d.error = "cupsd did not answer on " + d.socket + ":\n" + log_tail();
      stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  d.error.clear();
  return true;
}

// The server gets 5 s to finish in an orderly way before it is killed. The folder goes last
// because the server writes into it until it ends. Calling this twice, or without a start, does
// nothing, so the destructor can call it unconditionally.
void PrivateCups::stop() {
  Impl& d = *d_;
  if (d.cupsd) {
    if (d.cupsd->state() != QProcess::NotRunning) {
      d.cupsd->terminate();
      if (!d.cupsd->waitForFinished(5000)) {
        d.cupsd->kill();
        d.cupsd->waitForFinished(2000);
      }
    }
    d.cupsd.reset();
  }
  d.dir.reset();
}

bool PrivateCups::running() const { return d_->cupsd && d_->cupsd->state() == QProcess::Running; }

bool PrivateCups::add_queue(const std::string& name, int dpi) {
  Impl& d = *d_;
  if (!running()) {
    d.error = "the server is not running";
    return false;
  }
  const QString ppd = d.path("tmp/queue.ppd");
  // A resolution of zero or less falls back to 203 dpi.
  if (!write_file(ppd, ppd_text(dpi > 0 ? dpi : 203))) {
    d.error = "cannot write the driver file";
    return false;
  }
  const QString uri = "file://" + QString::fromStdString(output_path(name));
  // The place of -E matters: after -p it enables the queue and lets it accept jobs, while ahead of
  // it the same option would ask for encryption.
  return d.run_tool("lpadmin", {"-p", QString::fromStdString(name), "-E", "-v", uri, "-P", ppd});
}

bool PrivateCups::remove_queue(const std::string& name) {
  return d_->run_tool("lpadmin", {"-x", QString::fromStdString(name)});
}

// The queue stays listed but turns new jobs away, which lets a test meet a printer that exists and
// refuses.
bool PrivateCups::reject_jobs(const std::string& name) {
  return d_->run_tool("cupsreject", {QString::fromStdString(name)});
}

bool PrivateCups::set_default(const std::string& name) {
  return d_->run_tool("lpadmin", {"-d", QString::fromStdString(name)});
}

// The folder name is set by start(), so the path is meaningful only after that.
std::string PrivateCups::output_path(const std::string& name) const {
  return d_->folder + "/out/" + name + ".out";
}

bool PrivateCups::wait_until_printed(const std::string& name, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  const QString out = QString::fromStdString(output_path(name));
  while (t.elapsed() < timeout_ms) {
    cups_job_t* jobs = nullptr;
    const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (active > 0) cupsFreeJobs(active, jobs);
    // Both conditions are needed. The file has content while the job is still being written, and
    // the queue is also idle before a job has arrived. A failed query returns -1, which is not 0,
    // so polling simply goes on.
    if (active == 0 && QFileInfo(out).size() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  d_->error = "the job did not reach " + out.toStdString() + ":\n" + log_tail();
  return false;
}

int PrivateCups::jobs_given(const std::string& name) {
  cups_job_t* jobs = nullptr;
  // Finished and cancelled jobs are counted along with waiting ones. On failure the negative
  // result is passed on, so callers can tell it from a queue without jobs.
  const int all = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ALL);
  if (all > 0) cupsFreeJobs(all, jobs);
  if (all < 0) d_->error = std::string("cannot list the jobs of ") + name + ": " + cupsLastErrorString();
  return all;
}

const std::string& PrivateCups::folder() const { return d_->folder; }
const std::string& PrivateCups::socket_path() const { return d_->socket; }
const std::string& PrivateCups::error() const { return d_->error; }

std::string PrivateCups::log_tail() const {
  std::string out;
  for (const char* name : {"log/stdout", "log/error_log"}) {
    QFile f(d_->path(name));
    // A server that failed early may not have created its error log, so a file that cannot be
    // opened is skipped.
    if (!f.open(QIODevice::ReadOnly)) continue;
    const qint64 size = f.size();
    // Only the last 4000 bytes of each log are kept: one of 9000 bytes is read from position 5000.
    if (size > 4000) f.seek(size - 4000);
    out += f.readAll().toStdString();
  }
  return out;
}

}  // namespace kv::printing::testing
