// Test tool: trusts a test CA inside the Wine prefix by adding its certificate
// (PEM or DER file) to the current user's Root store.
//   trust_ca.exe CERT_FILE
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// An unreadable file and an empty one both leave text empty and end the run with exit code 1.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: trust_ca CERT_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    std::fwprintf(stderr, L"trust_ca: cannot read %ls\n", argv[1]);
    return 1;
  }
  std::vector<BYTE> der;
  DWORD size = 0;
  // The first call passes no buffer and only asks for the size; CRYPT_STRING_BASE64HEADER takes
  // PEM text between its BEGIN and END lines, and when that call fails the file's bytes are used
  // as DER as they stand.
  if (CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                           nullptr, &size, nullptr, nullptr)) {
    der.resize(size);
    CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                         der.data(), &size, nullptr, nullptr);
    // The second call stores the size it actually wrote, so this trims the buffer to the
    // certificate itself.
    der.resize(size);
  } else {
    der.assign(text.begin(), text.end());
  }
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (store == nullptr) {
    std::fwprintf(stderr, L"trust_ca: cannot open the Root store (%lu)\n", GetLastError());
    return 1;
  }
  // Replacing an existing copy lets the tool run again on the same certificate without failing as
  // a duplicate.
  const BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  // Read before CertCloseStore, which could otherwise change the last error.
  const DWORD error = GetLastError();
  CertCloseStore(store, 0);
  if (!added) {
    std::fwprintf(stderr, L"trust_ca: cannot add the certificate (%lu)\n", error);
    return 1;
  }
  return 0;
}
