/* xax.y: the grammar of the expression language.
 *
 * The parser builds expression trees bottom-up on the heap; the finished tree
 * is moved into the caller's tree. Every value on the parser's stack is owned
 * by the stack until a rule hands it to a new node, so a failed parse
 * releases all it built. Trees deeper than CTree::max_depth are refused like
 * a full stack ("memory exhausted", result 2), so that no later recursion
 * over a tree can exhaust the program's stack.
 */

%define api.prefix {xax}
%define api.pure full
%parse-param {void* T}

%code requires {
#include "expr.h"
}

%code provides {
int xaxlex(XAXSTYPE* xaxlval);
int xaxparse(void* T);
void xaxerror(const char* s);
}

%code {
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "func.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

/* The generated parser passes its parameter to the error callback. */
static void xaxerror(void*, const char* s) { xaxerror(s); }

/* A new node that failed its arity check ends the parse as a syntax error
 * (the constructor has said why); one nested too deeply as a full stack. */
#define XAX_CHECK(node)                                                    \
    do {                                                                   \
        if ((node)->typ == CTree::_NOTREE) { delete (node); YYABORT; }     \
        if ((node)->depth() > CTree::max_depth) { delete (node); YYNOMEM; } \
    } while (0)

#define XAX_CHECK_REF(r)                                                   \
    do {                                                                   \
        if (xax_ref_depth(r) > CTree::max_depth) { delete (r); YYNOMEM; }  \
    } while (0)

static unsigned xax_ref_depth(const CRef* r)
{
    unsigned d = 0;
    for (const CTree* t : {r->tk.get(), r->tj.get(), r->ti.get()})
        if (t && t->depth() > d) d = t->depth();
    return d + 1;
}

static CTree* xax_binop(const char* name, CTree* a, CTree* b)
{
    return new CTree(NFunctions::find(name), a, b);
}
}

%union {
    double val;
    void* ptr;
    CTree* tree;
    CRef* ref;
    VCTree* vtree;
}

%token <val> NUM
%token <ptr> REF FRF FNCT
%token END
%token BOP_EQ BOP_NE BOP_GT BOP_GE BOP_LT BOP_LE
%token BOP_AND BOP_OR BOP_XOR
%token BOP_MOD BOP_DIV BOP_OVER BOP_IN

%type <tree> exp rex
%type <vtree> arr list
%type <ref> iva ifu

%destructor { free($$); } REF
%destructor { delete $$; } <tree> <ref> <vtree>

%left '?' ':'
%left BOP_OR
%left BOP_AND
%left BOP_XOR
%left BOP_EQ BOP_NE
%left BOP_GT BOP_GE BOP_LT BOP_LE
%left '+' '-'
%left '*' '/' BOP_MOD BOP_DIV '%'
%left BOP_OVER
%left NEG '!'
%right '^'
%left BOP_IN

%%

input: line
     ;

line: exp END   { *static_cast<CTree*>(T) = std::move(*$1); delete $1; YYACCEPT; }
    | error     { YYABORT; }
    ;

exp: NUM                        { $$ = new CTree($1); }
   | iva                        { $$ = new CTree($1); XAX_CHECK($$); }
   | ifu '(' exp ')'            { $$ = new CTree($1, $3); XAX_CHECK($$); }
   | FNCT '(' exp ')'           { $$ = new CTree(static_cast<CFunc*>($1), $3); XAX_CHECK($$); }
   | FNCT '(' exp ',' exp ')'   { $$ = new CTree(static_cast<CFunc*>($1), $3, $5); XAX_CHECK($$); }
   | FNCT '(' exp ',' exp ',' exp ')'
                                { $$ = new CTree(static_cast<CFunc*>($1), $3, $5, $7); XAX_CHECK($$); }
   | exp '+' exp                { $$ = xax_binop("+", $1, $3); XAX_CHECK($$); }
   | exp '-' exp                { $$ = xax_binop("-", $1, $3); XAX_CHECK($$); }
   | exp '*' exp                { $$ = xax_binop("*", $1, $3); XAX_CHECK($$); }
   | exp '/' exp                { $$ = xax_binop("/", $1, $3); XAX_CHECK($$); }
   | exp '^' exp                { $$ = xax_binop("^", $1, $3); XAX_CHECK($$); }
   | '-' exp %prec NEG          { $$ = new CTree(NFunctions::find("0-"), $2); XAX_CHECK($$); }
   | exp BOP_EQ exp             { $$ = xax_binop("==", $1, $3); XAX_CHECK($$); }
   | exp BOP_NE exp             { $$ = xax_binop("!=", $1, $3); XAX_CHECK($$); }
   | exp BOP_GT exp             { $$ = xax_binop(">", $1, $3); XAX_CHECK($$); }
   | exp BOP_GE exp             { $$ = xax_binop(">=", $1, $3); XAX_CHECK($$); }
   | exp BOP_LT exp             { $$ = xax_binop("<", $1, $3); XAX_CHECK($$); }
   | exp BOP_LE exp             { $$ = xax_binop("<=", $1, $3); XAX_CHECK($$); }
   | exp BOP_AND exp            { $$ = xax_binop("&&", $1, $3); XAX_CHECK($$); }
   | exp BOP_OR exp             { $$ = xax_binop("||", $1, $3); XAX_CHECK($$); }
   | exp BOP_XOR exp            { $$ = xax_binop("xor", $1, $3); XAX_CHECK($$); }
   | exp BOP_MOD exp            { $$ = xax_binop("mod", $1, $3); XAX_CHECK($$); }
   | exp BOP_DIV exp            { $$ = xax_binop("idiv", $1, $3); XAX_CHECK($$); }
   | exp BOP_OVER exp           { $$ = xax_binop("over", $1, $3); XAX_CHECK($$); }
   | exp BOP_IN arr             { $$ = new CTree(NFunctions::find("in"), $1, $3); XAX_CHECK($$); }
   | '!' exp                    { $$ = new CTree(NFunctions::find("!"), $2); XAX_CHECK($$); }
   | exp '?' exp ':' exp        { $$ = new CTree(NFunctions::find("?:"), $1, $3, $5); XAX_CHECK($$); }
   | '(' exp ')'                { $$ = $2; }
   ;

arr: '[' list ']'               { $$ = $2; }
   ;

list: exp                       { $$ = new VCTree; $$->emplace_back($1); }
    | list ',' exp              { $$ = $1; $$->emplace_back($3); }
    ;

iva: REF                        { $$ = new CRef(static_cast<char*>($1), nullptr, nullptr, nullptr); free($1); }
   | REF '[' rex ']'            { $$ = new CRef(static_cast<char*>($1), $3, nullptr, nullptr); free($1); XAX_CHECK_REF($$); }
   | REF '[' rex ',' rex ']'    { $$ = new CRef(static_cast<char*>($1), $3, $5, nullptr); free($1); XAX_CHECK_REF($$); }
   | REF '[' rex ',' rex ',' rex ']'
                                { $$ = new CRef(static_cast<char*>($1), $3, $5, $7); free($1); XAX_CHECK_REF($$); }
   ;

ifu: FRF '[' rex ']'            { $$ = new CRef(static_cast<char*>($1), $3, nullptr, nullptr); XAX_CHECK_REF($$); }
   | FRF '[' rex ',' rex ']'    { $$ = new CRef(static_cast<char*>($1), $3, $5, nullptr); XAX_CHECK_REF($$); }
   ;

rex: %empty                     { $$ = nullptr; }
   | exp                        { $$ = $1; }
   ;

%%

void xaxerror(const char* s)
{
    std::printf("xaxerror: %s\n", s);
}
