// The forwarding functions that the classes of the binding do not reach,
// each checked against what OpenSSL is known to answer.

#include "openssl/functions.h"

#include "openssl/ownedbio.h"

#include "tests/openssl/support/certificatename.h"
#include "tests/openssl/support/pki.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <cstring>
#include <string>
#include <vector>

namespace OpenSSL = Kestrava::OpenSSL;
using OpenSSL::Bio;
using OpenSSL::Test::Pki;

namespace
{

std::string hex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t index = 0; index < size; ++index)
    {
        text += digits[data[index] >> 4];
        text += digits[data[index] & 15];
    }
    return text;
}

const unsigned char abc[] = {'a', 'b', 'c'};

/// Everything written into a memory BIO so far.
std::string contents(const Bio& memory)
{
    std::string text;
    char buffer[256];
    int count;
    while ((count = OpenSSL::BIO_read(memory.bio(), buffer, sizeof buffer)) > 0)
        text.append(buffer, count);
    return text;
}

/// A read-only memory BIO over `text`, which must outlive it.
BIO* memoryOver(const std::string& text)
{
    return OpenSSL::BIO_new_mem_buf(const_cast<char*>(text.data()), static_cast<int>(text.size()));
}

X509* readCertificate(const std::string& path)
{
    Bio file(OpenSSL::BIO_s_file());
    if (OpenSSL::BIO_ctrl(file.bio(), BIO_C_SET_FILENAME, BIO_CLOSE | BIO_FP_READ,
                          const_cast<char*>(path.c_str())) == 0)
        return nullptr;
    return OpenSSL::PEM_read_bio_X509(file.bio(), nullptr, nullptr, nullptr);
}

EVP_PKEY* readPrivateKey(const std::string& pem)
{
    Bio memory(memoryOver(pem));
    return OpenSSL::PEM_read_bio_PrivateKey(memory.bio(), nullptr, nullptr, nullptr);
}

int compareStrings(const void* first, const void* second)
{
    return std::strcmp(*static_cast<const char* const*>(first),
                       *static_cast<const char* const*>(second));
}

int released = 0;

void countRelease(void*)
{
    ++released;
}

} // namespace

TEST(FunctionsTest, DigestsMatchKnownValues)
{
    unsigned char digest[64];
    EXPECT_EQ(hex(OpenSSL::SHA1(abc, 3, digest), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(OpenSSL::SHA256(abc, 3, digest), 32),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(OpenSSL::SHA512(abc, 3, digest), 8), "ddaf35a193617aba");
    EXPECT_EQ(hex(OpenSSL::MD5(abc, 3, digest), 16), "900150983cd24fb0d6963f7d28e17f72");

    // RFC 4231, test case 2.
    const char data[] = "what do ya want for nothing?";
    unsigned int size = 0;
    OpenSSL::HMAC(OpenSSL::EVP_sha256(), "Jefe", 4, reinterpret_cast<const unsigned char*>(data),
                  std::strlen(data), digest, &size);
    EXPECT_EQ(hex(digest, size),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    EVP_MD_CTX* context = OpenSSL::EVP_MD_CTX_new();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(OpenSSL::EVP_get_digestbyname("SHA256"), OpenSSL::EVP_sha256());
    ASSERT_EQ(OpenSSL::EVP_DigestInit_ex(context, OpenSSL::EVP_get_digestbyname("sha256"), nullptr),
              1);
    ASSERT_EQ(OpenSSL::EVP_DigestUpdate(context, "ab", 2), 1);
    ASSERT_EQ(OpenSSL::EVP_DigestUpdate(context, "c", 1), 1);
    ASSERT_EQ(OpenSSL::EVP_DigestFinal_ex(context, digest, &size), 1);
    EXPECT_EQ(hex(digest, size),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    OpenSSL::EVP_MD_CTX_free(context);

    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_md_null()), 0);
    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_md5()), 16);
    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_sha1()), 20);
    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_sha224()), 28);
    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_sha384()), 48);
    EXPECT_EQ(OpenSSL::EVP_MD_size(OpenSSL::EVP_sha512()), 64);
    EXPECT_EQ(OpenSSL::EVP_MD_type(OpenSSL::EVP_ripemd160()), NID_ripemd160);
}

TEST(FunctionsTest, CipherRoundTrip)
{
    const EVP_CIPHER* cipher = OpenSSL::EVP_get_cipherbyname("AES-256-CBC");
    ASSERT_EQ(cipher, OpenSSL::EVP_aes_256_cbc());
    unsigned char key[32];
    unsigned char iv[16];
    ASSERT_EQ(OpenSSL::RAND_bytes(key, sizeof key), 1);
    ASSERT_EQ(OpenSSL::RAND_bytes(iv, sizeof iv), 1);
    const std::string plain = "forty-two bytes that span three AES blocks";

    auto run = [&](const std::string& input, int encrypt)
    {
        EVP_CIPHER_CTX* context = OpenSSL::EVP_CIPHER_CTX_new();
        std::vector<unsigned char> output(input.size() + 16);
        int size = 0;
        int last = 0;
        OpenSSL::EVP_CipherInit_ex(context, cipher, nullptr, key, iv, encrypt);
        OpenSSL::EVP_CipherUpdate(context, output.data(), &size,
                                  reinterpret_cast<const unsigned char*>(input.data()),
                                  static_cast<int>(input.size()));
        OpenSSL::EVP_CipherFinal_ex(context, output.data() + size, &last);
        OpenSSL::EVP_CIPHER_CTX_free(context);
        return std::string(reinterpret_cast<char*>(output.data()),
                           static_cast<size_t>(size + last));
    };
    std::string secret = run(plain, 1);
    EXPECT_EQ(secret.size(), 48u);
    EXPECT_NE(secret.substr(0, 16), plain.substr(0, 16));
    EXPECT_EQ(run(secret, 0), plain);

    EVP_CIPHER_CTX* context = OpenSSL::EVP_CIPHER_CTX_new();
    OpenSSL::EVP_CipherInit_ex(context, cipher, nullptr, key, iv, 1);
    EXPECT_EQ(OpenSSL::EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_SET_KEY_LENGTH, 32, nullptr), 1);
    OpenSSL::EVP_CIPHER_CTX_free(context);
}

TEST(FunctionsTest, ObjectsAndErrorTexts)
{
    EXPECT_STREQ(OpenSSL::OBJ_nid2sn(NID_sha256), "SHA256");
    EXPECT_STREQ(OpenSSL::OBJ_nid2ln(NID_sha256), "sha256");
    EXPECT_EQ(OpenSSL::OBJ_sn2nid("SHA256"), NID_sha256);
    EXPECT_EQ(OpenSSL::OBJ_ln2nid("commonName"), NID_commonName);
    EXPECT_EQ(OpenSSL::OBJ_obj2nid(OpenSSL::OBJ_nid2obj(NID_subject_alt_name)),
              NID_subject_alt_name);

    // Loads the error texts, as any OpenSSL operation does.
    OpenSSL::EVP_sha256();
    std::string text =
        OpenSSL::ERR_error_string(ERR_PACK(ERR_LIB_PEM, 0, PEM_R_NO_START_LINE), nullptr);
    EXPECT_NE(text.find("no start line"), std::string::npos) << text;
    EXPECT_STREQ(OpenSSL::X509_verify_cert_error_string(X509_V_OK), "ok");
}

TEST(FunctionsTest, BigNumbers)
{
    BIGNUM* number = OpenSSL::BN_new();
    ASSERT_EQ(OpenSSL::BN_set_word(number, 1234567), 1);
    EXPECT_EQ(OpenSSL::BN_num_bits(number), 21);
    char* decimal = OpenSSL::BN_bn2dec(number);
    EXPECT_STREQ(decimal, "1234567");
    OpenSSL::CRYPTO_free(decimal);

    unsigned char bytes[8];
    int size = OpenSSL::BN_bn2bin(number, bytes);
    EXPECT_EQ(hex(bytes, static_cast<size_t>(size)), "12d687");
    BIGNUM* copy = OpenSSL::BN_bin2bn(bytes, size, nullptr);
    BIGNUM* duplicate = OpenSSL::BN_dup(copy);
    decimal = OpenSSL::BN_bn2dec(duplicate);
    EXPECT_STREQ(decimal, "1234567");
    OpenSSL::CRYPTO_free(decimal);
    OpenSSL::BN_clear_free(duplicate);
    OpenSSL::BN_clear_free(copy);
    OpenSSL::BN_clear_free(number);
}

TEST(FunctionsTest, RsaKeys)
{
    RSA* rsa = OpenSSL::RSA_new();
    BIGNUM* exponent = OpenSSL::BN_new();
    OpenSSL::BN_set_word(exponent, RSA_F4);
    ASSERT_EQ(OpenSSL::RSA_generate_key_ex(rsa, 1024, exponent, nullptr), 1);
    OpenSSL::BN_clear_free(exponent);
    EXPECT_EQ(OpenSSL::RSA_size(rsa), 128);
    EXPECT_EQ(OpenSSL::RSA_check_key(rsa), 1);

    unsigned char secret[128];
    unsigned char plain[128];
    int size = OpenSSL::RSA_public_encrypt(3, abc, secret, rsa, RSA_PKCS1_OAEP_PADDING);
    ASSERT_EQ(size, 128);
    ASSERT_EQ(OpenSSL::RSA_private_decrypt(size, secret, plain, rsa, RSA_PKCS1_OAEP_PADDING), 3);
    EXPECT_EQ(std::memcmp(plain, abc, 3), 0);
    size = OpenSSL::RSA_private_encrypt(3, abc, secret, rsa, RSA_PKCS1_PADDING);
    ASSERT_EQ(size, 128);
    ASSERT_EQ(OpenSSL::RSA_public_decrypt(size, secret, plain, rsa, RSA_PKCS1_PADDING), 3);
    EXPECT_EQ(std::memcmp(plain, abc, 3), 0);

    unsigned char digest[32];
    OpenSSL::SHA256(abc, 3, digest);
    unsigned int signatureSize = 0;
    EXPECT_EQ(OpenSSL::RSA_sign(NID_sha256, digest, sizeof digest, secret, &signatureSize, rsa), 1);
    EXPECT_EQ(signatureSize, 128u);

    EVP_PKEY* key = OpenSSL::EVP_PKEY_new();
    ASSERT_EQ(OpenSSL::EVP_PKEY_set1_RSA(key, rsa), 1);
    OpenSSL::RSA_free(rsa);
    EXPECT_EQ(OpenSSL::EVP_PKEY_size(key), 128);
    RSA* back = OpenSSL::EVP_PKEY_get1_RSA(key);
    EXPECT_EQ(OpenSSL::RSA_size(back), 128);
    OpenSSL::RSA_free(back);

    // PEM out and back in, as a private and as a public key.
    Bio privateText(OpenSSL::BIO_s_mem());
    ASSERT_EQ(OpenSSL::PEM_write_bio_PrivateKey(privateText.bio(), key, nullptr, nullptr, 0,
                                                nullptr, nullptr),
              1);
    std::string pem = contents(privateText);
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    Bio privateInput(memoryOver(pem));
    RSA* read = OpenSSL::PEM_read_bio_RSAPrivateKey(privateInput.bio(), nullptr, nullptr, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(OpenSSL::RSA_check_key(read), 1);
    OpenSSL::RSA_free(read);

    Bio publicText(OpenSSL::BIO_s_mem());
    ASSERT_EQ(OpenSSL::PEM_write_bio_PUBKEY(publicText.bio(), key), 1);
    std::string publicPem = contents(publicText);
    Bio publicInput(memoryOver(publicPem));
    EVP_PKEY* publicKey =
        OpenSSL::PEM_read_bio_PUBKEY(publicInput.bio(), nullptr, nullptr, nullptr);
    ASSERT_NE(publicKey, nullptr);
    EXPECT_EQ(OpenSSL::EVP_PKEY_size(publicKey), 128);
    EXPECT_EQ(OpenSSL::EVP_PKEY_up_ref(publicKey), 1);
    OpenSSL::EVP_PKEY_free(publicKey);
    OpenSSL::EVP_PKEY_free(publicKey);
    OpenSSL::EVP_PKEY_free(key);
}

TEST(FunctionsTest, EllipticCurveKeysAgreeOnASecret)
{
    EC_KEY* ours = OpenSSL::EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
    EC_KEY* theirs = OpenSSL::EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
    ASSERT_EQ(OpenSSL::EC_KEY_generate_key(ours), 1);
    ASSERT_EQ(OpenSSL::EC_KEY_generate_key(theirs), 1);
    EXPECT_EQ(OpenSSL::EC_KEY_check_key(ours), 1);
    const EC_GROUP* group = OpenSSL::EC_KEY_get0_group(ours);

    // Their public key travels as an uncompressed point.
    unsigned char octets[65];
    ASSERT_EQ(OpenSSL::EC_POINT_point2oct(group, OpenSSL::EC_KEY_get0_public_key(theirs),
                                          POINT_CONVERSION_UNCOMPRESSED, octets, sizeof octets,
                                          nullptr),
              sizeof octets);
    EC_POINT* received = OpenSSL::EC_POINT_new(group);
    ASSERT_EQ(OpenSSL::EC_POINT_oct2point(group, received, octets, sizeof octets, nullptr), 1);
    EC_POINT* copy = OpenSSL::EC_POINT_dup(received, group);
    BIGNUM* x = OpenSSL::BN_new();
    BIGNUM* y = OpenSSL::BN_new();
    ASSERT_EQ(OpenSSL::EC_POINT_get_affine_coordinates_GFp(group, copy, x, y, nullptr), 1);
    // The uncompressed form is 4, then x, then y.
    BIGNUM* expected = OpenSSL::BN_bin2bn(octets + 1, 32, nullptr);
    char* first = OpenSSL::BN_bn2dec(x);
    char* second = OpenSSL::BN_bn2dec(expected);
    EXPECT_STREQ(first, second);
    OpenSSL::CRYPTO_free(first);
    OpenSSL::CRYPTO_free(second);
    OpenSSL::BN_clear_free(expected);
    OpenSSL::BN_clear_free(x);
    OpenSSL::BN_clear_free(y);

    unsigned char ourSecret[32];
    unsigned char theirSecret[32];
    ASSERT_EQ(OpenSSL::ECDH_compute_key(ourSecret, sizeof ourSecret, copy, ours, nullptr), 32);
    ASSERT_EQ(OpenSSL::ECDH_compute_key(theirSecret, sizeof theirSecret,
                                        OpenSSL::EC_KEY_get0_public_key(ours), theirs, nullptr),
              32);
    EXPECT_EQ(hex(ourSecret, 32), hex(theirSecret, 32));
    OpenSSL::EC_POINT_free(copy);
    OpenSSL::EC_POINT_free(received);

    // A copy with someone else's private key no longer checks.
    EC_KEY* mixed = OpenSSL::EC_KEY_dup(ours);
    ASSERT_EQ(OpenSSL::EC_KEY_set_private_key(mixed, OpenSSL::EC_KEY_get0_private_key(theirs)), 1);
    EXPECT_EQ(OpenSSL::EC_KEY_check_key(mixed), 0);
    ASSERT_EQ(OpenSSL::EC_KEY_set_public_key(mixed, OpenSSL::EC_KEY_get0_public_key(theirs)), 1);
    EXPECT_EQ(OpenSSL::EC_KEY_check_key(mixed), 1);
    OpenSSL::EC_KEY_free(mixed);
    OpenSSL::ERR_clear_error();

    EVP_PKEY* key = OpenSSL::EVP_PKEY_new();
    ASSERT_EQ(OpenSSL::EVP_PKEY_set1_EC_KEY(key, ours), 1);
    EC_KEY* back = OpenSSL::EVP_PKEY_get1_EC_KEY(key);
    EXPECT_EQ(OpenSSL::EC_KEY_check_key(back), 1);
    OpenSSL::EC_KEY_free(back);
    OpenSSL::EVP_PKEY_free(key);
    OpenSSL::EC_KEY_free(ours);
    OpenSSL::EC_KEY_free(theirs);
    OpenSSL::EC_KEY_free(OpenSSL::EC_KEY_new());
}

TEST(FunctionsTest, UntypedStacks)
{
    const char* a = "a";
    const char* b = "b";
    const char* c = "c";
    stack_st* stack = OpenSSL::stack_new(compareStrings);
    OpenSSL::stack_push(stack, b);
    OpenSSL::stack_push(stack, c);
    OpenSSL::stack_push(stack, a);
    EXPECT_EQ(OpenSSL::stack_num(stack), 3);
    EXPECT_EQ(OpenSSL::stack_is_sorted(stack), 0);
    OpenSSL::stack_sort(stack);
    EXPECT_EQ(OpenSSL::stack_is_sorted(stack), 1);
    EXPECT_EQ(OpenSSL::stack_value(stack, 0), a);
    EXPECT_EQ(OpenSSL::stack_find(stack, c), 2);
    EXPECT_EQ(OpenSSL::stack_find_ex(stack, "bb"), 2);

    EXPECT_EQ(OpenSSL::stack_unshift(stack, c), 4);
    EXPECT_EQ(OpenSSL::stack_shift(stack), c);
    EXPECT_EQ(OpenSSL::stack_insert(stack, c, 1), 4);
    EXPECT_EQ(OpenSSL::stack_delete(stack, 1), c);
    EXPECT_EQ(OpenSSL::stack_delete_ptr(stack, b), b);
    EXPECT_EQ(OpenSSL::stack_set(stack, 0, b), b);
    EXPECT_EQ(OpenSSL::stack_set_cmp_func(stack, nullptr), &compareStrings);

    stack_st* copy = OpenSSL::stack_dup(stack);
    EXPECT_EQ(OpenSSL::stack_num(copy), 2);
    EXPECT_EQ(OpenSSL::stack_pop(copy), c);
    OpenSSL::stack_zero(stack);
    EXPECT_EQ(OpenSSL::stack_num(stack), 0);
    OpenSSL::stack_free(stack);

    released = 0;
    OpenSSL::stack_push(copy, a);
    OpenSSL::stack_pop_free(copy, countRelease);
    EXPECT_EQ(released, 2);

    stack_st* empty = OpenSSL::stack_new_null();
    EXPECT_EQ(OpenSSL::stack_pop(empty), nullptr);
    OpenSSL::stack_free(empty);
}

TEST(FunctionsTest, MemoryBuffersAndBios)
{
    BUF_MEM* buffer = OpenSSL::BUF_MEM_new();
    EXPECT_EQ(OpenSSL::BUF_MEM_grow(buffer, 100), 100u);
    OpenSSL::BUF_MEM_free(buffer);

    Bio memory(OpenSSL::BIO_s_mem());
    EXPECT_EQ(OpenSSL::BIO_write(memory.bio(), "kestrava", 8), 8);
    char text[8];
    EXPECT_EQ(OpenSSL::BIO_read(memory.bio(), text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "kes");
    EXPECT_EQ(OpenSSL::BIO_ctrl(memory.bio(), BIO_CTRL_PENDING, 0, nullptr), 5);
    OpenSSL::BIO_ctrl(memory.bio(), BIO_CTRL_RESET, 0, nullptr);
    EXPECT_EQ(OpenSSL::BIO_ctrl(memory.bio(), BIO_CTRL_PENDING, 0, nullptr), 0);
    // An empty memory BIO asks to be retried rather than ending.
    EXPECT_LE(OpenSSL::BIO_read(memory.bio(), text, 1), 0);
    EXPECT_NE(OpenSSL::BIO_test_flags(memory.bio(), BIO_FLAGS_SHOULD_RETRY), 0);
}

TEST(FunctionsTest, CertificatesAndNames)
{
    Pki pki;
    X509* leaf = readCertificate(pki.path("leaf.pem"));
    X509* authority = readCertificate(pki.path("ca.pem"));
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(authority, nullptr);
    EXPECT_EQ(readCertificate(pki.path("missing.pem")), nullptr);

    EXPECT_EQ(OpenSSL::X509_version(leaf), 2);
    EXPECT_EQ(OpenSSL::Test::commonName(OpenSSL::X509_get_subject_name(leaf)), "leaf.test");
    EXPECT_EQ(OpenSSL::X509_NAME_cmp(OpenSSL::X509_get_issuer_name(leaf),
                                     OpenSSL::X509_get_subject_name(authority)),
              0);
    Bio printed(OpenSSL::BIO_s_mem());
    OpenSSL::X509_NAME_print_ex(printed.bio(), OpenSSL::X509_get_subject_name(leaf), 0,
                                XN_FLAG_ONELINE);
    EXPECT_EQ(contents(printed), "CN = leaf.test");

    OpenSSL::ASN1_TIME_print(printed.bio(), OpenSSL::X509_get_notBefore_(leaf));
    EXPECT_NE(contents(printed).find("GMT"), std::string::npos);
    OpenSSL::ASN1_TIME_print(printed.bio(), OpenSSL::X509_get_notAfter_(leaf));
    EXPECT_NE(contents(printed).find("GMT"), std::string::npos);

    auto usage = static_cast<ASN1_BIT_STRING*>(
        OpenSSL::X509_get_ext_d2i(leaf, NID_key_usage, nullptr, nullptr));
    ASSERT_NE(usage, nullptr);
    ASSERT_GE(OpenSSL::ASN1_STRING_length(usage), 1);
    EXPECT_EQ(OpenSSL::ASN1_STRING_cmp(usage, usage), 0);
    OpenSSL::ASN1_BIT_STRING_free(usage);

    auto names = static_cast<stack_st*>(
        OpenSSL::X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(OpenSSL::stack_num(names), 2);
    while (OpenSSL::stack_num(names) > 0)
        OpenSSL::GENERAL_NAME_free(static_cast<GENERAL_NAME*>(OpenSSL::stack_pop(names)));
    OpenSSL::stack_free(names);

    EVP_PKEY* leafKey = readPrivateKey(pki.scratch().read("leaf.key"));
    EVP_PKEY* otherKey = readPrivateKey(pki.scratch().read("second.key"));
    EXPECT_EQ(OpenSSL::X509_check_private_key(leaf, leafKey), 1);
    EXPECT_EQ(OpenSSL::X509_check_private_key(leaf, otherKey), 0);
    EVP_PKEY* publicKey = OpenSSL::X509_get_pubkey(leaf);
    EXPECT_EQ(OpenSSL::EVP_PKEY_size(publicKey), OpenSSL::EVP_PKEY_size(leafKey));
    OpenSSL::EVP_PKEY_free(publicKey);
    OpenSSL::EVP_PKEY_free(leafKey);
    OpenSSL::EVP_PKEY_free(otherKey);
    OpenSSL::ERR_clear_error();

    X509* copy = OpenSSL::X509_dup(leaf);
    EXPECT_EQ(OpenSSL::X509_cmp(copy, leaf), 0);
    EXPECT_NE(OpenSSL::X509_cmp(authority, leaf), 0);
    EXPECT_EQ(OpenSSL::X509_up_ref(copy), 1);
    OpenSSL::X509_free(copy);
    OpenSSL::X509_free(copy);
    OpenSSL::X509_free(authority);
    OpenSSL::X509_free(leaf);

    // The trusted form with auxiliary data reads a plain certificate too.
    std::string pem = pki.scratch().read("second.pem");
    Bio input(memoryOver(pem));
    X509* second = OpenSSL::PEM_read_bio_X509_AUX(input.bio(), nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(OpenSSL::Test::commonName(OpenSSL::X509_get_subject_name(second)), "second.test");
    OpenSSL::X509_free(second);
}

TEST(FunctionsTest, ContextAndConnectionSettings)
{
    Pki pki;
    SSL_CTX* context = OpenSSL::SSL_CTX_new(OpenSSL::TLS_server_method());
    ASSERT_NE(context, nullptr);
    EXPECT_NE(OpenSSL::SSL_CTX_set_options(context, SSL_OP_NO_TICKET) & SSL_OP_NO_TICKET, 0);
    EXPECT_EQ(OpenSSL::SSL_CTX_use_certificate_file(context, pki.path("leaf.pem").c_str(),
                                                    SSL_FILETYPE_PEM),
              1);
    X509* second = readCertificate(pki.path("second.pem"));
    EXPECT_EQ(OpenSSL::SSL_CTX_use_certificate(context, second), 1);
    OpenSSL::X509_free(second);
    EXPECT_EQ(OpenSSL::SSL_CTX_use_PrivateKey_file(context, pki.path("second.key").c_str(),
                                                   SSL_FILETYPE_PEM),
              1);
    EXPECT_EQ(OpenSSL::SSL_CTX_check_private_key(context), 1);
    EXPECT_EQ(OpenSSL::SSL_CTX_set_security_level(context, 2), 0);
    EXPECT_EQ(OpenSSL::SSL_CTX_set_ciphersuites(context, "TLS_AES_128_GCM_SHA256"), 1);
    EXPECT_GT(
        OpenSSL::stack_num(reinterpret_cast<stack_st*>(OpenSSL::SSL_CTX_get_ciphers(context))), 0);

    SSL* ssl = OpenSSL::SSL_new(context);
    ASSERT_NE(ssl, nullptr);
    EXPECT_STREQ(OpenSSL::SSL_get_cipher_list(ssl, 0), "TLS_AES_128_GCM_SHA256");
    OpenSSL::SSL_set_read_ahead(ssl, 1);
    EXPECT_EQ(OpenSSL::SSL_get_read_ahead(ssl), 1);
    SSL_CTX* other = OpenSSL::SSL_CTX_new(OpenSSL::TLS_server_method());
    EXPECT_EQ(OpenSSL::SSL_set_SSL_CTX(ssl, other), other);
    OpenSSL::SSL_free(ssl);
    OpenSSL::SSL_CTX_free(other);
    OpenSSL::SSL_CTX_free(context);
}
