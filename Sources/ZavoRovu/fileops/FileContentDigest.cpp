#include "ZavoRovu/fileops/FileContentDigest.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

namespace zavorovu {

namespace {

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void add(const void* bytes, std::size_t length) { EVP_DigestUpdate(context_.get(), bytes, length); }
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    // One field: its length as a 64-bit big-endian number, then its bytes.
    void field(std::string_view bytes) {
        std::array<unsigned char, 8> length{};
        std::uint64_t size = bytes.size();
        for (int i = 7; i >= 0; --i) {
            length[static_cast<std::size_t>(i)] = static_cast<unsigned char>(size & 0xFF);
            size >>= 8;
        }
        add(length.data(), length.size());
        add(bytes);
    }
    template <typename Integer>
    void number(Integer value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        field(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0x0F]);
        }
        return text;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

template <typename Integer>
void appendNumber(std::string& text, Integer value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

std::string stampOf(const FileStatus& status) {
    const FileEntryIdentity identity = FileEntryIdentity::of(status);
    std::string stamp;
    appendNumber(stamp, status.device);
    stamp += ':';
    appendNumber(stamp, status.inode);
    stamp += ':';
    appendNumber(stamp, status.mode & 0xFFFFu);
    stamp += ':';
    appendNumber(stamp, status.size);
    stamp += ':';
    appendNumber(stamp, identity.birthSeconds);
    stamp += ':';
    appendNumber(stamp, identity.birthNanoseconds);
    stamp += ':';
    appendNumber(stamp, status.modified.seconds);
    stamp += ':';
    appendNumber(stamp, status.modified.nanoseconds);
    stamp += ':';
    appendNumber(stamp, status.changed.seconds);
    stamp += ':';
    appendNumber(stamp, status.changed.nanoseconds);
    return stamp;
}

class DigestReader {
public:
    DigestReader(const FileTransferControl* control, bool synchronize, FileSystem& fileSystem,
                 std::vector<std::string> leftOut = {})
        : control_(control),
          synchronize_(synchronize),
          fs_(fileSystem),
          buffer_(1 << 20),
          leftOut_(std::move(leftOut)) {}

    void visit(int directory, const std::string& name, const std::string& relativePath, std::size_t depth) {
        checkCancelled();
        if (++entries_ > FileContentDigest::maximumEntries || depth > FileContentDigest::maximumDepth)
            refuse("文件过多或目录层级过深，未清理原文件");
        const FileStatus first = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        const std::string stamp = stampOf(first);
        content.field(relativePath);
        content.number(first.type());
        content.number(first.mode & 07777u);
        state.field(relativePath);
        state.field(stamp);

        if (first.isRegular()) {
            FileDescriptor file = openFile(fs_, directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
            if (!sameStamp(file.get(), stamp)) refuse("校验时文件已变化，未清理原文件");
            attributes(file.get());
            Sha256 data;
            for (;;) {
                const std::size_t count = fs_.read(file.get(), buffer_.data(), buffer_.size());
                if (count == 0) break;
                checkCancelled();
                data.add(buffer_.data(), count);
            }
            content.field(data.hex());
            if (synchronize_) fs_.fsync(file.get());
            if (!sameStamp(file.get(), stamp)) refuse("校验时文件内容已变化，未清理原文件");
        } else if (first.isDirectory()) {
            FileDescriptor folder;
            try {
                folder = openFile(fs_, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error&) {
                refuse("无法读取目录，未清理原文件");
            }
            if (!sameStamp(folder.get(), stamp)) refuse("校验时目录或文件已变化，未清理原文件");
            attributes(folder.get());
            std::vector<std::string> children = fs_.listDirectory(folder.get());
            checkCancelled();
            if (children.size() >
                FileContentDigest::maximumEntries - std::min(entries_, FileContentDigest::maximumEntries))
                refuse("文件过多，未清理原文件");
            // Names are bytes: sorted by bytes, never normalised.
            std::sort(children.begin(), children.end());
            content.number(children.size());
            for (const auto& child : children) visit(folder.get(), child, relativePath + "/" + child, depth + 1);
            if (synchronize_) fs_.fsync(folder.get());
        } else if (first.isSymbolicLink()) {
            content.field(fs_.readSymbolicLink(directory, name));
        } else {
            refuse("目录中包含不支持移动的特殊文件，原文件保留");
        }

        const FileStatus last = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        if (stampOf(last) != stamp) refuse("校验时目录或文件已变化，未清理原文件");
    }

    Sha256 content;
    Sha256 state;

private:
    void checkCancelled() const {
        if (control_ != nullptr) control_->checkCancellation();
    }

    bool sameStamp(int fd, const std::string& stamp) {
        try {
            return stampOf(fs_.status(fd, "", AT_EMPTY_PATH)) == stamp;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Extended attributes (POSIX ACLs among them), names as bytes in byte order.
    void attributes(int fd) {
        std::vector<std::string> names = attributeNames(fs_, fd);
        std::erase_if(names, [&](const std::string& name) {
            return std::find(leftOut_.begin(), leftOut_.end(), name) != leftOut_.end();
        });
        std::sort(names.begin(), names.end());
        content.number(names.size());
        for (const auto& attributeName : names) {
            content.field(attributeName);
            content.field(fs_.attribute(fd, attributeName));
        }
    }

    const FileTransferControl* control_;
    bool synchronize_;
    FileSystem& fs_;
    std::vector<char> buffer_;
    std::vector<std::string> leftOut_;  // attribute names the digest does without
    std::size_t entries_ = 0;
};

FileContentDigest::Snapshot finish(DigestReader& reader) {
    FileContentDigest::Snapshot snapshot;
    snapshot.content = reader.content.hex();
    reader.state.field(snapshot.content);
    snapshot.sourceState = reader.state.hex();
    return snapshot;
}

}  // namespace

FileContentDigest::Snapshot FileContentDigest::read(const std::string& path, const FileTransferControl* control,
                                                    bool synchronize, FileSystem& fileSystem) {
    requireLocalPath(path);
    DigestReader reader(control, synchronize, fileSystem);
    reader.visit(AT_FDCWD, path, "", 0);
    return finish(reader);
}

FileContentDigest::Snapshot FileContentDigest::readWithout(const std::string& path,
                                                           const std::vector<std::string>& leftOut,
                                                           const FileTransferControl* control, FileSystem& fileSystem) {
    requireLocalPath(path);
    DigestReader reader(control, false, fileSystem, leftOut);
    reader.visit(AT_FDCWD, path, "", 0);
    return finish(reader);
}

}  // namespace zavorovu
