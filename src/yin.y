/* yin.y: the structure grammar of y08 files.
 *
 * The tokens are the events of the YAML parser (libyaml): stream, document,
 * sequence and mapping starts and ends, scalars and aliases. The grammar
 * accepts a stream of documents, each holding one element: a scalar, a
 * sequence of elements or a mapping of scalar keys to elements; an element
 * may be empty. Recognised scalars and empty elements are printed, and so is
 * the acceptance of the whole stream. Nothing is built.
 */
%define api.prefix {yin}
%parse-param {void* unused}
%lex-param {void* unused}
%expect 8

%code requires {
#include <yaml.h>
}

%code provides {
namespace NYin {
// The YAML parser and the most recent event; owned by NFileIO::Load_08 for
// the duration of one check.
extern yaml_parser_t parser;
extern yaml_event_t input_event;
}  // namespace NYin

// The next token: the type of the next YAML event (0 at the end, after an
// unknown event type or after a failed parse step).
int yinlex(void* unused);
// Prints "yaml read error: " and the message.
void yinerror(const char* errmsg);
void yinerror(void* unused, const char* errmsg);
}

%code {
#include <cstdio>
}

%token YI YF DI DF S AI AF MI MF ALIAS

%%

input:       YI multidoc YF   { std::printf("fine\n"); YYACCEPT; }
           ;
multidoc:    doc
           | doc multidoc
           ;
doc:         DI ele DF
           ;
ele:         S                { std::printf("scalar\n"); }
           | arr
           | map
           | %empty           { std::printf("empty document\n"); }
           ;
arr:         AI multimember AF
           ;
multimember: member
           | multimember member
           ;
member:      ele
           ;
map:         MI multipair MF
           ;
multipair:   pair
           | multipair pair
           ;
pair:        S ele
           ;

%%

namespace NYin {
yaml_parser_t parser;
yaml_event_t input_event;
}  // namespace NYin

int yinlex(void*)
{
    yaml_event_delete(&NYin::input_event);
    if (!yaml_parser_parse(&NYin::parser, &NYin::input_event)) {
        std::printf("parser error\n");
        return 0;
    }
    switch (NYin::input_event.type) {
    case YAML_STREAM_START_EVENT: return YI;
    case YAML_STREAM_END_EVENT: return YF;
    case YAML_DOCUMENT_START_EVENT: return DI;
    case YAML_DOCUMENT_END_EVENT: return DF;
    case YAML_SCALAR_EVENT: return S;
    case YAML_SEQUENCE_START_EVENT: return AI;
    case YAML_SEQUENCE_END_EVENT: return AF;
    case YAML_MAPPING_START_EVENT: return MI;
    case YAML_MAPPING_END_EVENT: return MF;
    case YAML_ALIAS_EVENT: return ALIAS;
    default: return 0;
    }
}

void yinerror(const char* errmsg)
{
    std::printf("yaml read error: %s\n", errmsg);
}

void yinerror(void*, const char* errmsg)
{
    yinerror(errmsg);
}
