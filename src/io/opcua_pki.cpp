// The certificate store of the station: its own certificate made at first use, and the trust of servers.
#include "io/opcua_pki.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "io/opcua_text.h"
#include "io/openssl_owned.h"
#include "io/owner_files.h"
#include "io/user_folders.h"

namespace velmora::opcua {
namespace fs = std::filesystem;
namespace {

// The certificate is stored as DER under own/certs and its key as PEM under own/private, as
// LoadOwn joins the paths.
constexpr const char* kCertificateFile = "velmora_station.der";
constexpr const char* kKeyFile = "velmora_station.pem";
// Every policy the station serves, for channels and passwords alike, asks an RSA key of this range.
constexpr int kMinKeyBits = 2048;
// Unfit checks this range on trusted server certificates. The station's own key is generated at
// 2048 bits, the lower bound.
constexpr int kMaxKeyBits = 4096;

using Cert = OwnedX509;

// The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
// NUL-terminated even when cut. A failure or an empty name falls back to "localhost".
std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

// Reads the whole file as binary. It returns false only when the file cannot be opened.
bool ReadAll(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Empty input, or input too long for the length d2i_X509 takes, yields an empty Cert without
// calling OpenSSL. d2i_X509 reads one certificate from the front, and a parse failure also yields
// an empty Cert.
Cert ParseCertificate(std::string_view der) {
  if (der.empty() || der.size() > INT_MAX) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return Cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// The common name is copied into a 256-byte buffer, so a longer one is cut. A certificate without
// a CN gives an empty string.
std::string CommonName(X509* cert) {
  char name[256] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name) <= 0) return "";
  return ServerText(name);
}

// Copies by explicit length, because ASN.1 strings need not end in NUL.
std::string AsnText(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
}

// Returns the first URI entry of the subjectAltName. It is empty when the extension or a URI entry
// is missing, and OwnedNames frees the decoded names.
std::string UriOf(X509* cert) {
  OwnedNames names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  if (!names) return "";
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names.get(), i);
    if (n->type == GEN_URI) return AsnText(n->d.uniformResourceIdentifier);
  }
  return "";
}

// The DNS and IP entries of the subjectAltName, as "DNS:name, IP:address".
std::string HostNamesOf(X509* cert) {
  OwnedNames names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  std::string out;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names.get(), i);
    std::string entry;
    if (n->type == GEN_DNS) {
      entry = "DNS:" + AsnText(n->d.dNSName);
    } else if (n->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* ip = n->d.iPAddress;
      char text[INET6_ADDRSTRLEN] = {};
      const int family = ASN1_STRING_length(ip) == 4 ? AF_INET : ASN1_STRING_length(ip) == 16 ? AF_INET6 : 0;
      if (family == 0 || ::inet_ntop(family, ASN1_STRING_get0_data(ip), text, sizeof text) == nullptr)
        continue;
      entry = std::string("IP:") + text;
    } else {
      continue;
    }
    out += (out.empty() ? "" : ", ") + entry;
  }
  // "none" stands in the error text when no DNS or usable IP entry exists.
  return out.empty() ? "none" : ServerText(out);
}

// Decides whether the host is matched as an address or as a DNS name. The 16-byte buffer fits both
// address families.
bool IsIpLiteral(const std::string& host) {
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Whether a subjectAltName DNS entry (exactly, no wildcards) or IP entry names the host.
bool NamesHost(X509* cert, const std::string& host) {
  // An IP literal is compared only with IP entries. Any other host is compared with DNS entries,
  // without wildcards and never with the subject CN.
  if (IsIpLiteral(host)) return X509_check_ip_asc(cert, host.c_str(), 0) == 1;
  return X509_check_host(cert, host.data(), host.size(),
                         X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_WILDCARDS, nullptr) == 1;
}

// Why a trusted certificate cannot serve this server; empty when it can. `file` is where it is trusted.
std::string Unfit(X509* cert, const std::string& file, const ServerBinding& binding) {
  // The checks run in a fixed order and the first failure is returned, so an expired certificate
  // reports expiry even if its key or host would also fail. X509_cmp_current_time gives 0 for an
  // unparsable time, a negative value for a time before now and a positive one for a time after
  // now.
  const std::string it = "the server's certificate " + file;
  const int after = X509_cmp_current_time(X509_get0_notAfter(cert));
  const int before = X509_cmp_current_time(X509_get0_notBefore(cert));
  if (after == 0 || before == 0)
    return it +
           " has a validity time that does not parse; it counts as invalid: ask the server's administrator "
           "for a new certificate";
  if (after < 0)
    return it + " has expired; ask the server's administrator for a new certificate, then trust it";
  if (before > 0)
    return it + " is not valid yet; check this computer's clock, or wait until the certificate's start time";
  const Pkey key = SharePkey(X509_get_pubkey(cert));
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
    return it + " holds no RSA key; the server needs an RSA certificate";
  // For example, a 1024-bit key fails here with "has an RSA key of 1024 bits, and the security
  // policy asks 2048 to 4096".
  const int bits = EVP_PKEY_get_bits(key.get());
  if (bits < kMinKeyBits || bits > kMaxKeyBits)
    return it + " has an RSA key of " + std::to_string(bits) + " bits, and the security policy asks " +
           std::to_string(kMinKeyBits) + " to " + std::to_string(kMaxKeyBits) +
           "; the server needs a new certificate";
  // The keyUsage rule applies only when the extension is present. A certificate without keyUsage
  // passes this check.
  if ((X509_get_extension_flags(cert) & EXFLAG_KUSAGE) != 0 &&
      (X509_get_key_usage(cert) & (KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT)) !=
          (KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT))
    return it +
           " does not allow digitalSignature and keyEncipherment in its keyUsage; the server needs a "
           "certificate made for an OPC UA application";
  int digest = NID_undef;
  // Only SHA-256, SHA-384 and SHA-512 signatures pass. When the digest cannot be determined, the
  // message says "an unknown digest".
  if (X509_get_signature_info(cert, &digest, nullptr, nullptr, nullptr) != 1 ||
      (digest != NID_sha256 && digest != NID_sha384 && digest != NID_sha512))
    return it + " is signed with " +
           (digest == NID_undef ? std::string("an unknown digest") : OBJ_nid2sn(digest)) +
           ", weaker than SHA-256; the server needs a new certificate";
  // The host is the one from the binding that the station connects to.
  if (!NamesHost(cert, binding.host))
    return it + " is not made for host " + binding.host + " (its subjectAltName names " + HostNamesOf(cert) +
           "); connect by a name it holds, or have the server's certificate made for " + binding.host;
  const std::string uri = UriOf(cert);
  if (uri.empty())
    return it +
           " names no application URI in its subjectAltName; the server needs an OPC UA application "
           "certificate";
  // When the binding carries no application URI, any URI passes as long as the certificate names
  // one.
  if (!binding.application_uri.empty() && uri != binding.application_uri)
    return it + " is made for " + ServerText(uri) + ", but the server calls itself " +
           ServerText(binding.application_uri) + "; it was made for another application";
  return {};
}

// Each byte becomes two uppercase hex digits, high nibble first; byte 0x3A gives "3A".
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A name safe as part of a file name.
std::string FileSafe(std::string_view s) {
  // Every character other than letters, digits, '-', '_' and '.' becomes '_', and the result is
  // cut to 64 characters. For example, "PLC #1" becomes "PLC__1".
  std::string out;
  for (unsigned char c : s) out.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_');
  return out.substr(0, 64);
}

// The certificate is passed as both issuer and subject, which fits the self-signed station
// certificate and lets the authority key identifier point at its own key. Because there is no
// config database, the values must be literal.
bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  OwnedExtension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// Servers connect on threads of their own: two of them making the station's certificate at once would
// leave a key of one with the certificate of the other, and two writing one rejected file would clash.
std::mutex& StoreMutex() {
  // A function-local static is initialized once, even when first reached from several threads.
  static std::mutex m;
  return m;
}

// Writes `text` to `file` through a new file of mode `mode` renamed into place.
bool WriteFile(const fs::path& file, std::string_view text, mode_t mode) {
  // A stale ".new" file left by an earlier failed run is removed first, so O_EXCL can create a
  // fresh one. O_EXCL also keeps the open from reusing any existing file or link at that name.
  const fs::path temp = file.string() + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  std::size_t done = 0;
  // Loops over partial writes. An error or a zero-byte write ends the loop, and the size check
  // below then fails.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // fsync runs before rename, so the renamed file holds the full data. On any failure the temp
  // file is removed and the target is left as it was.
  const bool ok = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

// For example, host "line3" gives "urn:line3:velmora:station". LoadOwn puts the same string into
// the certificate it makes.
std::string StationApplicationUri() { return "urn:" + HostName() + ":velmora:station"; }

fs::path DefaultPkiPath() { return UserDataFolder() / "pki"; }

// Holds the store mutex for the whole call, so a concurrent LoadOwn or rejected-file write waits
// until the pair is made and checked.
bool Pki::LoadOwn(std::string& error) {
  std::lock_guard lock(StoreMutex());
  const fs::path certs = root_ / "own" / "certs";
  const fs::path keys = root_ / "own" / "private";
  std::error_code ec;
  // Folders made here are the user's alone to change, whatever the umask (trust is read only from such).
  for (const fs::path& dir : {root_ / "trusted", root_ / "trusted" / "certs"})
    if (!fs::exists(dir, ec) && fs::create_directories(dir, ec)) ::chmod(dir.c_str(), 0755);
  // Errors from create_directories go into ec and are ignored. Only the is_directory check decides
  // whether the call continues.
  for (const fs::path& dir : {certs, keys, root_ / "trusted" / "certs", root_ / "rejected" / "certs"}) {
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
      error = "the certificate folder " + dir.string() + " cannot be made";
      return false;
    }
  }
  ::chmod(keys.c_str(), 0700);
  const fs::path cert_file = certs / kCertificateFile;
  const fs::path key_file = keys / kKeyFile;
  const bool have_cert = fs::exists(cert_file, ec);
  const bool have_key = fs::exists(key_file, ec);
  // Exactly one file present is refused instead of regenerated, because a new pair would replace
  // the file that is still there.
  if (have_cert != have_key) {
    error = "the station's certificate " + cert_file.string() + " and private key " + key_file.string() +
            " go together: one of them is missing (remove the other to have both made anew)";
    return false;
  }
  // Makes a self-signed certificate with a 2048-bit key and a 16-byte random serial. It is valid
  // from one day back until 20 * 365 days ahead, and its subjectAltName carries the station URI
  // and host name.
  if (!have_cert) {
    Pkey key = SharePkey(EVP_RSA_gen(2048));
    Cert cert(X509_new());
    const std::string uri = StationApplicationUri();
    const std::string host = HostName();
    const std::string serial = RandomBytes(16);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr), BN_free);
    X509_NAME* name = cert ? X509_get_subject_name(cert.get()) : nullptr;
    const auto text = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); };
    const std::string common = "Velmora Control@" + host;
    // The chain stops at the first failure, so name is only used once cert is known to exist.
    // Version value 2 means X.509 v3, which the extensions need.
    bool ok = key && cert && number && X509_set_version(cert.get(), 2) == 1 &&
              BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())) != nullptr &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600) != nullptr &&
              X509_time_adj_ex(X509_getm_notAfter(cert.get()), 20 * 365, 0, nullptr) != nullptr &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, text(common), -1, -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, text("Velmora"), -1, -1, 0) == 1 &&
              X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key.get()) == 1 &&
              AddExtension(cert.get(), NID_subject_alt_name, "URI:" + uri + ",DNS:" + host) &&
              AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
              AddExtension(cert.get(), NID_key_usage,
                           "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyCertSign") &&
              AddExtension(cert.get(), NID_ext_key_usage, "serverAuth,clientAuth") &&
              AddExtension(cert.get(), NID_subject_key_identifier, "hash") &&
              AddExtension(cert.get(), NID_authority_key_identifier, "keyid:always") &&
              X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    std::string der, pem;
    if (ok) {
      unsigned char* out = nullptr;
      // i2d_X509 allocates the DER buffer, which is copied into der and then freed.
      const int n = i2d_X509(cert.get(), &out);
      ok = n > 0;
      if (ok) der.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
      OPENSSL_free(out);
    }
    if (ok) {
      OwnedBio bio(BIO_new(BIO_s_mem()));
      // The private key is written as unencrypted PEM, with no cipher, and is protected only by
      // its file mode.
      ok = bio && PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      char* data = nullptr;
      const long n = ok ? BIO_get_mem_data(bio.get(), &data) : 0;
      if (ok) pem.assign(data, static_cast<std::size_t>(n));
    }
    if (!ok) {
      error = "the station's certificate could not be made";
      return false;
    }
    // The key is written first with mode 0600, then the certificate with 0644. If either write
    // fails, the key is removed, so the next call finds neither file and makes a new pair instead
    // of stopping at the one-missing error.
    const bool written = WriteFile(key_file, pem, 0600) && WriteFile(cert_file, der, 0644);
    // The PEM copy is wiped from memory whether or not the writes succeeded.
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!written) {
      fs::remove(key_file, ec);
      error = "the station's certificate cannot be written to " + (root_ / "own").string();
      return false;
    }
  }
  struct stat st{};
  // Any group or other permission bit on the key refuses loading, including for a key copied in or
  // made by hand.
  if (::stat(key_file.c_str(), &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the station's private key " + key_file.string() +
            " may be read or changed by others; allow its owner only (chmod 600 " + key_file.string() + ")";
    return false;
  }
  std::string der;
  if (!ReadAll(cert_file, der)) {
    error = "the station's certificate " + cert_file.string() + " cannot be read";
    return false;
  }
  Cert cert = ParseCertificate(der);
  if (!cert) {
    error = "the station's certificate " + cert_file.string() + " is not a DER certificate";
    return false;
  }
  OwnedBio bio(BIO_new_file(key_file.c_str(), "r"));
  Pkey key = SharePkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  // The key must be RSA and must match the certificate's public key.
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA || X509_check_private_key(cert.get(), key.get()) != 1) {
    error = "the station's private key " + key_file.string() + " is not the RSA key of its certificate";
    return false;
  }
  // The members change only after every check passes, so a failed call keeps the previous state.
  certificate_ = std::move(der);
  key_ = std::move(key);
  application_uri_ = UriOf(cert.get());
  // A certificate without a URI entry falls back to the computed station URI.
  if (application_uri_.empty()) application_uri_ = StationApplicationUri();
  return true;
}

bool Pki::CheckServer(std::string_view der_chain, const ServerBinding& binding, std::string& error) const {
  // Only the leaf of the chain the server sent is parsed, thumbprinted and compared with trusted
  // files.
  const std::string_view leaf = LeafCertificate(der_chain);
  Cert cert = ParseCertificate(leaf);
  if (!cert) {
    error = "the server's certificate does not decode";
    return false;
  }
  const std::string name = CommonName(cert.get());
  const std::string thumbprint = Hex(Thumbprint(leaf));
  // The pin is checked before the trust store. It is compared exactly with the uppercase hex from
  // Hex, so a lowercase pin or one with separators does not match.
  if (!binding.thumbprint.empty() && binding.thumbprint != thumbprint) {
    error = "the server's certificate (" + name + ") has thumbprint " + thumbprint +
            ", and servers.conf pins " + binding.thumbprint +
            " for this server; it is refused (change thumbprint= only when the server was given "
            "a new certificate)";
    return false;
  }
  const fs::path trusted_dir = root_ / "trusted" / "certs";
  for (const fs::path& dir : {root_ / "trusted", trusted_dir})
    if (!CheckOwnerFolder(dir, "the trusted certificates' folder", error)) return false;
  std::error_code ec;
  int links = 0;
  // Symbolic links are counted and skipped, never followed. Every other entry must pass
  // ReadOwnerFile, and any entry that fails stops the whole check.
  for (const auto& entry : fs::directory_iterator(trusted_dir, ec)) {
    if (entry.is_symlink(ec)) {
      ++links;
      continue;
    }
    // A file someone else may have put or changed there makes the whole folder untrustworthy.
    std::string trusted;
    if (!ReadOwnerFile(entry.path(), {"trusted certificate"}, trusted, error)) return false;
    // A match is by byte equality of the leaves, so a trusted file holding a chain that starts
    // with this certificate matches too. The first match decides, through Unfit.
    if (LeafCertificate(trusted) != leaf) continue;
    error = Unfit(cert.get(), entry.path().string(), binding);
    return error.empty();
  }
  // For example, CN "PLC #1" gives "PLC__1 [<thumbprint>].der" under rejected/certs. A certificate
  // without a CN is named "server".
  const fs::path rejected =
      root_ / "rejected" / "certs" / (FileSafe(name.empty() ? "server" : name) + " [" + thumbprint + "].der");
  const std::string unfollowed = links == 0 ? ""
                                            : " (symbolic links in " + trusted_dir.string() +
                                                  " are not followed: put the files themselves there)";
  std::lock_guard lock(StoreMutex());
  // The existence check and the write happen under one lock. An existing rejected file is kept,
  // not rewritten.
  if (!fs::exists(rejected, ec) && !WriteFile(rejected, leaf, 0644)) {
    error = "the server's certificate (" + name + ") is not trusted, and it cannot be written to " +
            rejected.parent_path().string() + unfollowed;
    return false;
  }
  // An untrusted certificate always returns false here, with the error naming the file to move.
  error = "the server's certificate (" + name + ") is not trusted; it is now in " + rejected.string() +
          ": move that file to " + trusted_dir.string() + "/ to trust this server" + unfollowed;
  return false;
}

// Returns the URI of the chain's leaf. It is empty when the leaf does not parse or names no URI.
std::string CertificateUri(std::string_view der) {
  Cert cert = ParseCertificate(LeafCertificate(der));
  return cert ? UriOf(cert.get()) : "";
}

// The same uppercase hex form that CheckServer reports and compares with pins.
std::string ThumbprintHex(std::string_view der) { return Hex(Thumbprint(der)); }

}  // namespace velmora::opcua
