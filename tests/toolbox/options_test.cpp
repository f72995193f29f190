#include "toolbox/options.h"

#include "tests/toolbox/scratchfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using Kestrava::Toolbox::Options;

namespace {

const char* names[] = {"endpoint", "rabbitmq-address", "qos", "user", nullptr};
const char* switches[] = {"verbose", "dry-run", nullptr};

/// Parses a command line given as words, the program name first.
bool parseLine(Options& options, std::vector<const char*> words)
{
    return options.parse(static_cast<int>(words.size()), words.data());
}

/// Sets an environment variable for the life of the object.
class Variable
{
public:
    Variable(const char* name, const char* value) : _name(name) { setenv(name, value, 1); }
    ~Variable() { unsetenv(_name); }

private:
    const char* _name;
};

} // namespace

TEST(OptionsTest, AcceptsOneOrTwoDashesEqualsOrNextWordAndUniquePrefixes)
{
    for (std::vector<const char*> words : {
             std::vector<const char*>{"program", "--endpoint=x"},
             std::vector<const char*>{"program", "-endpoint", "x"},
             std::vector<const char*>{"program", "--endp", "x"},
             std::vector<const char*>{"program", "-endp=x"},
         })
    {
        Options options(names);
        EXPECT_TRUE(parseLine(options, words)) << words[1];
        EXPECT_TRUE(options.contains("endpoint")) << words[1];
        EXPECT_EQ("x", options.get("endpoint")) << words[1];
    }
}

TEST(OptionsTest, UndeclaredOptionFailsButKeepsTheOthers)
{
    Options options(names);
    EXPECT_FALSE(parseLine(options, {"program", "--qos", "5", "--other", "1", "--user=www"}));
    EXPECT_EQ("5", options.get("qos"));
    EXPECT_EQ("www", options.get("user"));
    EXPECT_FALSE(options.contains("other"));
}

TEST(OptionsTest, AmbiguousPrefixFails)
{
    // "--error" begins both names, so it names neither.
    const char* similar[] = {"error-exchange", "error-routingkey", nullptr};
    Options options(similar);
    EXPECT_FALSE(parseLine(options, {"program", "--error", "x"}));
    EXPECT_FALSE(options.contains("error-exchange"));
    EXPECT_FALSE(options.contains("error-routingkey"));
}

TEST(OptionsTest, TrailingOptionWithoutValueFailsAndStaysUnset)
{
    Options options(names);
    EXPECT_FALSE(parseLine(options, {"program", "--endpoint=x", "--qos"}));
    EXPECT_EQ("x", options.get("endpoint"));
    EXPECT_FALSE(options.contains("qos"));
    EXPECT_EQ("fallback", options.get("qos", "fallback"));
}

TEST(OptionsTest, SwitchesTurnOnAndRefuseValues)
{
    Options options(names, switches);
    EXPECT_TRUE(parseLine(options, {"program", "--verbose"}));
    EXPECT_TRUE(options.contains("verbose"));
    EXPECT_FALSE(options.contains("dry-run"));

    Options valued(names, switches);
    EXPECT_FALSE(parseLine(valued, {"program", "--dry-run=yes"}));
    EXPECT_FALSE(valued.contains("dry-run"));
}

TEST(OptionsTest, KeepsArgumentsInOrderAndLeavesArgvAlone)
{
    Options options(names);
    std::vector<const char*> words{"program", "first", "--qos", "7", "second", "--", "--third"};
    std::vector<const char*> original = words;
    EXPECT_TRUE(parseLine(options, words));
    EXPECT_EQ("7", options.get("qos"));

    ASSERT_EQ(3u, options.argc());
    EXPECT_EQ("first", options.arg(0));
    EXPECT_EQ("second", options.arg(1));
    EXPECT_EQ("--third", options.arg(2));
    EXPECT_EQ("", options.arg(3));

    // parseLine handed over its own copy, so check a direct call too.
    Options again(names);
    EXPECT_TRUE(again.parse(static_cast<int>(words.size()), words.data()));
    EXPECT_EQ(original, words);
}

TEST(OptionsTest, ParsesASecondCommandLineFromScratch)
{
    // A first parse that stopped on an error must not disturb the next one.
    Options options(names);
    EXPECT_FALSE(parseLine(options, {"program", "-xyz", "--qos", "1", "--endpoint"}));
    EXPECT_TRUE(parseLine(options, {"program", "--endpoint", "y", "rest"}));
    EXPECT_EQ("y", options.get("endpoint"));
    EXPECT_EQ("1", options.get("qos"));
    ASSERT_EQ(1u, options.argc());
    EXPECT_EQ("rest", options.arg(0));
}

TEST(OptionsTest, ValuesMayHoldAnyBytes)
{
    Options options(names);
    std::string odd = "a=b c\t\xff\x01:;#";
    EXPECT_TRUE(parseLine(options, {"program", "--user", odd.c_str(), "--endpoint="}));
    EXPECT_EQ(odd, options.get("user"));
    EXPECT_TRUE(options.contains("endpoint"));
    EXPECT_EQ("", options.get("endpoint", "fallback"));
}

TEST(OptionsTest, FallbackOnlyForUnsetOrUndeclared)
{
    Options options(names);
    EXPECT_EQ("fallback", options.get("endpoint", "fallback"));
    EXPECT_EQ("fallback", options.get(std::string("nothing"), std::string("fallback")));
    EXPECT_EQ("", options.get("endpoint"));
    EXPECT_EQ("", options.get("nothing"));
}

TEST(OptionsTest, EnvironmentUsesUpperCaseNamesWithUnderscores)
{
    Variable address("QUILLMERE_WEBHOOK_RABBITMQ_ADDRESS", "amqp://guest:guest@localhost/");
    Variable empty("QUILLMERE_WEBHOOK_USER", "");
    Variable verbose("QUILLMERE_WEBHOOK_VERBOSE", "");
    Variable dry("QUILLMERE_WEBHOOK_DRY_RUN", "false");
    Variable misspelt("QUILLMERE_WEBHOOK_ENDPOINTS", "x");
    Variable lowerCase("Quillmere_Webhook_qos", "1");
    Variable other("QUILLMERE_WEBHOOKS_QOS", "1");

    Options options(names, switches);
    EXPECT_TRUE(options.parseEnv("QUILLMERE_WEBHOOK"));
    EXPECT_EQ((std::set<std::string>{"QUILLMERE_WEBHOOK_ENDPOINTS", "Quillmere_Webhook_qos"}),
              options.unknownVariables());
    EXPECT_FALSE(options.contains("qos"));
    EXPECT_EQ("amqp://guest:guest@localhost/", options.get("rabbitmq-address"));
    EXPECT_TRUE(options.contains("user"));
    EXPECT_EQ("", options.get("user", "fallback"));
    EXPECT_FALSE(options.contains("endpoint"));
    EXPECT_TRUE(options.contains("verbose"));
    EXPECT_FALSE(options.contains("dry-run"));

    // The whole name is upper-cased, prefix included.
    Options lower(names);
    EXPECT_TRUE(lower.parseEnv("quillmere_webhook"));
    EXPECT_EQ("amqp://guest:guest@localhost/", lower.get("rabbitmq-address"));
}

TEST(OptionsTest, ZeroOrFalseLeavesASwitchOn)
{
    Options options(names, switches);
    EXPECT_TRUE(parseLine(options, {"program", "--verbose"}));
    Variable off("TEST_VERBOSE", "0");
    EXPECT_TRUE(options.parseEnv("TEST"));
    EXPECT_TRUE(options.contains("verbose"));
}

TEST(OptionsTest, LaterSourcesOverwriteEarlierOnes)
{
    ScratchFile file("endpoint = from-file\nqos: 10\nuser=file-user\nverbose = 1\ndry-run = 0\n");
    Variable endpoint("APP_ENDPOINT", "from-environment");
    Variable qos("APP_QOS", "20");

    Options options(names, switches);
    EXPECT_TRUE(options.parse(file.path()));
    EXPECT_TRUE(options.parseEnv("APP"));
    EXPECT_TRUE(parseLine(options, {"program", "--endpoint", "from-command-line"}));

    EXPECT_EQ("from-command-line", options.get("endpoint"));
    EXPECT_EQ("20", options.get("qos"));
    EXPECT_EQ("file-user", options.get("user"));
    EXPECT_TRUE(options.contains("verbose"));
    EXPECT_FALSE(options.contains("dry-run"));
}

TEST(OptionsTest, ConfigurationKeysMatchExactly)
{
    ScratchFile file(
        "Endpoint = wrong case\nother = ignored\n\xEF\xBB\xBFqos = 1\nuser = x\nverbose = 1\n");
    Options options(names, switches);
    EXPECT_TRUE(options.parse(file.path()));
    EXPECT_FALSE(options.contains("endpoint"));
    EXPECT_EQ("", options.get("other"));
    // Named for the program to report; the values are not kept.
    EXPECT_EQ((std::set<std::string>{"Endpoint", "other", "\xEF\xBB\xBFqos"}),
              options.unknownKeys());
}

TEST(OptionsTest, MissingConfigurationFileFailsAndChangesNothing)
{
    Options options(names);
    EXPECT_TRUE(parseLine(options, {"program", "--qos", "3"}));
    EXPECT_FALSE(options.parse(std::string("/nonexistent/kestrava/options.txt")));
    EXPECT_EQ("3", options.get("qos"));
    EXPECT_FALSE(options.contains("endpoint"));
}
