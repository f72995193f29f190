#include "openssl/signature.h"

#include "openssl/exception.h"
#include "openssl/functions.h"
#include "openssl/key.h"
#include "openssl/ownedbio.h"
#include "openssl/privatekey.h"
#include "openssl/publickey.h"

#include "tests/support/failure.h"
#include "tests/openssl/support/pki.h"
#include "tests/openssl/support/rsakeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OpenSSL = Kestrava::OpenSSL;
using OpenSSL::Exception;
using OpenSSL::Key;
using OpenSSL::PrivateKey;
using OpenSSL::PublicKey;
using OpenSSL::Signature;
using OpenSSL::Test::RsaKeys;
using Testing::failureOf;

namespace
{

class SignatureTest : public ::testing::Test
{
protected:
    ~SignatureTest() override { OpenSSL::ERR_clear_error(); }

    RsaKeys _keys;
    PrivateKey _private{_keys.privatePem().c_str()};
    PublicKey _public{_keys.publicPem().c_str()};
    const std::string _data = "From: someone@example.org\r\nSubject: signed\r\n";
};

} // namespace

TEST_F(SignatureTest, Sha256SignatureVerifiesAndAChangedByteDoesNot)
{
    Signature signature(_private.key(), _data.data(), _data.size(), "sha256");
    EXPECT_EQ(signature.size(), 256u);

    Signature check(_public.key(), std::string(signature.data(), signature.size()), "sha256");
    EXPECT_TRUE(check.verify(_data.data(), _data.size()));

    std::string changed = _data;
    changed[7] = static_cast<char>(changed[7] ^ 0x20);
    EXPECT_FALSE(check.verify(changed.data(), changed.size()));

    // Another digest over the same bytes is another signature.
    Signature sha1(_public.key(), std::string(signature.data(), signature.size()), "sha1");
    EXPECT_FALSE(sha1.verify(_data.data(), _data.size()));
}

TEST_F(SignatureTest, SignsEmptyInput)
{
    Signature signature(_private.key(), "", 0, "sha512");
    ASSERT_EQ(signature.size(), 256u);
    Signature check(_public.key(), std::string(signature.data(), signature.size()), "sha512");
    EXPECT_TRUE(check.verify("", 0));
    EXPECT_FALSE(check.verify("x", 1));
}

TEST_F(SignatureTest, AgreesWithTheCommandLine)
{
    const auto& scratch = _keys.scratch();
    scratch.write("data", _data);
    Signature ours(_private.key(), _data.data(), _data.size(), "sha256");
    scratch.write("ours.sig", std::string(ours.data(), ours.size()));
    std::string verified =
        OpenSSL::Test::openssl("dgst -sha256 -verify " + _keys.path("rsa.pub") + " -signature " +
                               _keys.path("ours.sig") + " " + _keys.path("data"));
    EXPECT_NE(verified.find("Verified OK"), std::string::npos) << verified;

    OpenSSL::Test::openssl("dgst -sha256 -sign " + _keys.path("rsa.key") + " -out " +
                           _keys.path("theirs.sig") + " " + _keys.path("data"));
    Signature theirs(_public.key(), scratch.read("theirs.sig"), "sha256");
    EXPECT_TRUE(theirs.verify(_data.data(), _data.size()));
}

TEST_F(SignatureTest, UnknownDigestIsRefused)
{
    EXPECT_EQ(failureOf<Exception>(
                  [&] { Signature s(_private.key(), _data.data(), _data.size(), "kestrava-md"); }),
              "unknown digest");
    EXPECT_EQ(
        failureOf<Exception>([&] { Signature s(_public.key(), std::string("x"), "kestrava-md"); }),
        "unknown digest");
}

TEST_F(SignatureTest, SigningWithAPublicKeyFailsWithOpenSSLsReason)
{
    std::string text = failureOf<Exception>(
        [&] { Signature s(_public.key(), _data.data(), _data.size(), "sha256"); });
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown digest");
}

TEST_F(SignatureTest, ReasonsAreTheFailingCallsOwn)
{
    const std::vector<std::function<void()>> failures = {
        [&] { Signature s(_public.key(), _data.data(), _data.size(), "sha256"); },
        [] { PublicKey key("bm90IGEga2V5"); },
        [] { PrivateKey key("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"); }};
    for (const auto& failure : failures)
    {
        std::string fresh = failureOf<Exception>(failure);
        ASSERT_FALSE(fresh.empty());

        // An error of an earlier call, left on the queue, is not this
        // failure's reason.
        char junk[] = "not a certificate";
        OpenSSL::Bio bio(OpenSSL::BIO_new_mem_buf(junk, sizeof junk - 1));
        ASSERT_EQ(OpenSSL::PEM_read_bio_X509(bio.bio(), nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(failureOf<Exception>(failure), fresh);
    }
}

TEST_F(SignatureTest, KeepsAReferenceToTheKeyOfItsOwn)
{
    Signature signature(_private.key(), _data.data(), _data.size(), "sha256");
    auto publicKey = std::make_unique<PublicKey>(_keys.publicPem().c_str());
    Signature check(publicKey->key(), std::string(signature.data(), signature.size()), "sha256");
    // Under the address sanitizer a key used after its last release fails.
    publicKey.reset();
    EXPECT_TRUE(check.verify(_data.data(), _data.size()));

    EXPECT_THROW(Key key(nullptr), std::invalid_argument);
}

TEST_F(SignatureTest, PublicKeyReadsPemAndBareBase64)
{
    std::string base64 = _keys.publicBase64();
    // DKIM records may carry white space anywhere in the key.
    std::string spaced;
    for (size_t index = 0; index < base64.size(); ++index)
    {
        spaced += base64[index];
        if (index % 50 == 7) spaced += " \t\r\n";
    }
    PublicKey fromBase64(spaced.c_str());
    Signature signature(_private.key(), _data.data(), _data.size(), "sha256");
    Signature check(fromBase64.key(), std::string(signature.data(), signature.size()), "sha256");
    EXPECT_TRUE(check.verify(_data.data(), _data.size()));

    PublicKey exact(base64.c_str());
    EXPECT_EQ(OpenSSL::EVP_PKEY_size(exact.key()), 256);

    // Keys of other types read as what they are either way, an RSA key
    // kept for PSS signatures (RFC 4055) too: a verifier refuses by type.
    for (const char* algorithm : {"EC -pkeyopt ec_paramgen_curve:P-256", "ED25519",
                                  "RSA-PSS -pkeyopt rsa_keygen_bits:1024"})
    {
        OpenSSL::Test::openssl("genpkey -algorithm " + std::string(algorithm) + " -out " +
                               _keys.path("other.key"));
        OpenSSL::Test::openssl("pkey -in " + _keys.path("other.key") + " -pubout -out " +
                               _keys.path("other.pub"));
        std::string pem = _keys.scratch().read("other.pub");
        PublicKey armoured(pem.c_str());
        PublicKey bare(OpenSSL::Test::bareBase64(pem).c_str());
        EXPECT_EQ(OpenSSL::EVP_PKEY_base_id(bare.key()), OpenSSL::EVP_PKEY_base_id(armoured.key()))
            << algorithm;
    }
}

TEST_F(SignatureTest, TextWithoutAKeyIsRefused)
{
    EXPECT_FALSE(failureOf<Exception>([] { PublicKey key("this is not a key"); }).empty());
    EXPECT_FALSE(failureOf<Exception>([] { PublicKey key(""); }).empty());
    EXPECT_FALSE(
        failureOf<Exception>(
            [] { PrivateKey key("-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n"); })
            .empty());
    EXPECT_THROW(PublicKey(nullptr), std::invalid_argument);
}
